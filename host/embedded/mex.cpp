// libmex of the embedded host: errors, printing and host function calls.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "format_text.hpp"
#include "host_state.hpp"

using namespace volkit::detail;

namespace {

// "char" of a string object gives its whole text as a char row (NUL
// characters included, as MATLAB's does); of a char array, a copy.
mxArray* call_char(const mxArray* argument) {
    if (mxIsClass(argument, "string")) return char_row(argument->object_text);
    if (mxIsChar(argument)) return mxDuplicateArray(argument);
    return nullptr;
}

}  // namespace

extern "C" {

void mexErrMsgTxt(const char* message) { throw Abort{"", message}; }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = volkit::format_text(format, args);
    va_end(args);
    throw Abort{identifier, std::move(message)};
}

int mexPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = volkit::format_text(format, args);
    va_end(args);
    if (CallScope* scope = current_call()) {
        scope->printed += text;
    } else {
        std::fputs(text.c_str(), stdout);
    }
    return static_cast<int>(text.size());
}

int mexCallMATLABWithObject(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
    if (std::strcmp(name, "char") != 0 || nrhs != 1 || nlhs > 1) return 1;
    mxArray* result = call_char(prhs[0]);
    if (result == nullptr) return 1;
    plhs[0] = result;
    return 0;
}

}  // extern "C"
