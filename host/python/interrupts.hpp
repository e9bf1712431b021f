// Ctrl-C during a call that runs without the GIL. Python's own SIGINT
// handler only notes the signal; its KeyboardInterrupt is raised when the
// interpreter runs again, after the call. So while a call on the main thread
// runs, a handler of ours raises the call's cancellation flag and then hands
// the signal on to Python's: the core stops at its next chunk, the gateway
// releases what it made, and the caller gets the KeyboardInterrupt at once.
#pragma once

#include <Python.h>

#include <optional>
#include <string>

#include "cancellation.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>
#endif

namespace volkit::python_host {

// Notes which thread is Python's main thread; -1 with a Python error set on
// failure. Called when the module is imported.
int initialize_interrupts();

// For its lifetime, on Python's main thread where Python handles SIGINT,
// SIGINT also stops the cores started on this thread. Elsewhere (other
// threads, SIGINT ignored or left to the system) it does nothing. Made with
// the GIL held; it may be destroyed without it.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    bool installed_ = false;
    std::optional<CancelScope> scope_;
#if defined(__unix__) || defined(__APPLE__)
    struct sigaction previous_ {};
#endif
};

// For the error of a gateway stopped by a cancellation: runs Python's
// signal handlers, which raise KeyboardInterrupt (or what the program's own
// handler raises), and sets KeyboardInterrupt if none raised anything.
// Returns false, and does nothing, for any other error.
bool raise_interruption(const std::string& identifier);

}  // namespace volkit::python_host
