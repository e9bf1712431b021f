// How a host's own unwinding of a call crosses a gateway. GNU Octave ends a
// call on exit and on interrupt (Ctrl-C) by exceptions derived from
// std::exception, which volkit::run_gateway would otherwise raise as the
// gateway's error; a host call that meets one wraps it in HostUnwind, and
// run_gateway rethrows the host's exception untouched once the gateway's
// objects are destroyed. Shared by the gateways and the Octave binding,
// which cannot include mex.h.
//
// The other way round, a core that a host's cancellation flag stopped
// (cancellation.hpp) ends the gateway with the error "<function>:interrupted";
// a host that raised the flag turns that error into its own interrupt.
#pragma once

#include <cstring>
#include <exception>
#include <string>

namespace volkit {

struct HostUnwind {
    std::exception_ptr exception;
};

// The last part of the identifier of a call that a cancellation stopped.
inline constexpr char kInterruptedSuffix[] = "interrupted";

// Whether an error identifier is that of a call stopped by a cancellation.
inline bool is_interruption(const std::string& identifier) {
    const size_t length = sizeof kInterruptedSuffix - 1;
    return identifier.size() > length && identifier[identifier.size() - length - 1] == ':' &&
           identifier.compare(identifier.size() - length, length, kInterruptedSuffix) == 0;
}

}  // namespace volkit
