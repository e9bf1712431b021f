// Opening a TIFF file for the probe: without blocking on special files,
// regular files only, one open per call, never memory-mapped (a file that
// shrinks meanwhile must not fault), and with libtiff's messages kept away
// from the host.
#pragma once

#include <tiffio.h>

#include <cstdarg>

#include "volkit/tiffstack/stack_geometry.hpp"

namespace volkit {

// Takes over `fd`, a descriptor as TIFFFdOpen takes it (a file HANDLE in an
// int on Windows; closed on every path), and opens it as a TIFF file,
// read-only and unmapped; `name` appears in libtiff's messages only. Empty
// when the descriptor is not a regular file or libtiff cannot open it.
//
// libtiff's warnings and errors about the file go to DummyHandler. Where
// libtiff has per-handle handlers (4.5 and later) only this handle's
// messages do, and the process-wide handlers are never touched: a host
// library that reads TIFF itself keeps its own, even with probes running on
// other threads. With an older libtiff the process-wide handlers are
// replaced while any handle is open and put back when the last one closes.
TiffHandle open_tiff_descriptor(int fd, const char* name);

}  // namespace volkit

// ---- Names fixed by the toolkit's documented interface (no namespace) ----

// A libtiff warning (or error) handler that drops the message.
void DummyHandler(const char* module, const char* format, va_list arguments);

