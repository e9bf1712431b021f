// s = tiff_stack_dims(path): [height, width, slices] of a TIFF stack.
#include <algorithm>
#include <string>
#include <utility>

#include "gateway.hpp"
#include "mex.h"
#include "stack_geometry.hpp"

MEX_FILE_REQUIRED_API_VERSION(0x2022A, 0x7300000)

namespace {

constexpr const char* kInputError = "tiff:inputError";
constexpr const char* kCountMessage = "Function only accepts one input argument";
constexpr const char* kTypeMessage = "The first argument must be a string";
constexpr const char* kNulMessage = "The path contains a NUL character";

// Host memory this call made for itself, released on every path.
struct OwnedArray {
    mxArray* array = nullptr;
    ~OwnedArray() {
        if (array != nullptr) mxDestroyArray(array);
    }
};

struct OwnedText {
    char* text = nullptr;
    ~OwnedText() {
        if (text != nullptr) mxFree(text);
    }
};

// The text of a char array. The host's conversion ends at the first NUL
// character, which would leave a shorter path naming another file: a path
// holding one names no file and is refused.
std::string charText(const mxArray* chars) {
    const mxChar* units = mxGetChars(chars);
    const mxChar* const end = units == nullptr ? nullptr : units + mxGetNumberOfElements(chars);
    if (std::find(units, end, mxChar(0)) != end) throw volkit::GatewayError(kInputError, kNulMessage);
    const OwnedText converted{mxArrayToString(chars)};
    if (converted.text == nullptr) throw volkit::GatewayError(kInputError, kTypeMessage);
    return converted.text;
}

// The path as text: a string object through the host's "char", a char
// array as it is.
std::string pathText(const mxArray* input) {
    // Every host takes a string object through its class's "char", so that
    // a user class named string in Octave reads alike from the .oct and the .mex.
    if (mxIsClass(input, "string")) {
        OwnedArray copy{mxDuplicateArray(input)};
        OwnedArray chars;
        mxArray* arguments[1] = {copy.array};
        if (copy.array != nullptr && volkit::call_host_method(1, &chars.array, 1, arguments, "char") == 0 &&
            chars.array != nullptr && mxIsChar(chars.array)) {
            return charText(chars.array);
        }
        throw volkit::GatewayError(kInputError, kTypeMessage);
    }
    if (!mxIsChar(input)) throw volkit::GatewayError(kInputError, kTypeMessage);
    return charText(input);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    (void)nlhs;  // the result goes to slot 0 whatever was asked for
    volkit::run_gateway("tiff_stack_dims", [&](const volkit::Gateway&) {
        if (nrhs < 1) throw volkit::GatewayError(kInputError, kCountMessage);
        std::string path = pathText(prhs[0]);
        if (path.find('~') != std::string::npos) {
            try {
                path = expandTilde(path);
            } catch (const volkit::StackPathError& error) {
                throw volkit::GatewayError(kInputError, error.what());
            }
        }
        volkit::TiffHandle handle = openStackFile(path.c_str());
        if (!handle) throw volkit::GatewayError(kInputError, "File \"" + path + "\" cannot be opened");
        // Extra inputs are noticed only once the first has proved to be a file.
        if (nrhs > 1) throw volkit::GatewayError(kInputError, kCountMessage);

        const StackGeometry geometry = readStackGeometry(std::move(handle));
        if (geometry.manySlices) mexPrintf("Number of slices > 32768\n");
        plhs[0] = mxCreateNumericMatrix(1, 3, mxDOUBLE_CLASS, mxREAL);
        double* out = mxGetPr(plhs[0]);
        out[0] = static_cast<double>(geometry.height);
        out[1] = static_cast<double>(geometry.width);
        out[2] = static_cast<double>(geometry.slices);
    });
}
