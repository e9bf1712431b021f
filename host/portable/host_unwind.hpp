// How a host's own unwinding of a call crosses a gateway. GNU Octave ends a
// call on exit and on interrupt (Ctrl-C) by exceptions derived from
// std::exception, which volkit::run_gateway would otherwise raise as the
// gateway's error; a host call that meets one wraps it in HostUnwind, and
// run_gateway rethrows the host's exception untouched once the gateway's
// objects are destroyed. Shared by the gateways and the Octave binding,
// which cannot include mex.h.
#pragma once

#include <exception>

namespace volkit {

struct HostUnwind {
    std::exception_ptr exception;
};

}  // namespace volkit
