// The mex calls of mex.h (libmex), written once: errors, printing and host
// function calls, over the backend of the host that runs the module.
#include <cstdarg>
#include <string>
#include <utility>

#include "backend.hpp"
#include "call_scope.hpp"
#include "format_text.hpp"
#include "mex.h"

using namespace volkit::mex_api;

extern "C" {

void mexErrMsgTxt(const char* message) { throw Abort{"", message != nullptr ? message : ""}; }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = volkit::format_text(format, args);
    va_end(args);
    throw Abort{identifier != nullptr ? identifier : "", std::move(message)};
}

int mexPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = volkit::format_text(format, args);
    va_end(args);
    print(text);
    return static_cast<int>(text.size());
}

int mexCallMATLABWithObject(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
    return call_function(name, nlhs, plhs, nrhs, prhs);
}

}  // extern "C"
