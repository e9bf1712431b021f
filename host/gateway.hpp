// Helpers shared by every gateway: argument-count checks, getters that check
// an input and then read it, and the glue that turns a C++ exception into the
// host's error only after everything the gateway held has been released.
//
// Uses only the standard MEX API, so the same gateway builds for MATLAB,
// GNU Octave (as .mex and as .oct), Python and the embedded host.
//
// The pattern, in every gateway:
//
//   void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
//       volkit::run_gateway("name", [&](const volkit::Gateway& gw) {
//           gw.check_counts(nrhs, 6, "Six input required.", nlhs, 1, "One output required.");
//           const volkit::Column x = gw.first_column(prhs[0], 1, "x");  // checked, then read
//           ... read the other inputs, create outputs, call the core (which may throw) ...
//       });
//   }
//
// Inside the body, failures are thrown (volkit::GatewayError, std::bad_alloc, or any
// std::exception from a core). run_gateway catches them, lets the body's objects
// be destroyed, and only then raises the host error, which does not return.
// What the host itself unwinds a call with passes through untouched: its own
// error raising (no std::exception) and, wrapped in volkit::HostUnwind where
// a host call hands it on, GNU Octave's exit and interrupt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "cancellation.hpp"
#include "host_unwind.hpp"
#include "huge_pages.hpp"
#include "mex.h"
#include "mex_export.h"

// GNU Octave's own mex.h (the .mex build) defines HAVE_OCTAVE.
#if defined(HAVE_OCTAVE)
#include <octave/quit.h>
#endif

// Defines the version export that tells the host which API a module was
// built for. Each module states its own pair.
//
// MATLAB's mex (R2018a and later) defines MATLAB_MEX_FILE and compiles a
// version source of its own into every module, which defines this export
// with the values of the release and API it builds for; a second definition
// would not link, so under MATLAB the gateways leave it to that source.
// GNU Octave's mkoctfile and the embedded host add no version source and do
// not define MATLAB_MEX_FILE: there the gateways define the export.
#if defined(MATLAB_MEX_FILE)
#define MEX_FILE_REQUIRED_API_VERSION(built_by_release, target_api_version)
#else
#define MEX_FILE_REQUIRED_API_VERSION(built_by_release, target_api_version)                            \
    extern "C" MEX_EXPORT void mexfilerequiredapiversion(unsigned int* built_by, unsigned int* target) { \
        *built_by = (built_by_release);                                                               \
        *target = (target_api_version);                                                               \
    }
#endif

// The older version export, which the 32-bit builds of pairwise_offsets carry
// instead (CMake defines MEX_LEGACY_VERSION for them).
#define MEX_LEGACY_VERSION_EXPORT() \
    extern "C" MEX_EXPORT const char* mexVersion() { return "MATLAB R14 native"; }

namespace volkit {

// An error to raise through the host, with an optional identifier.
class GatewayError : public std::runtime_error {
public:
    explicit GatewayError(const std::string& message) : std::runtime_error(message) {}
    GatewayError(const std::string& identifier, const std::string& message)
        : std::runtime_error(message), identifier_(identifier) {}
    const std::string& identifier() const noexcept { return identifier_; }

private:
    std::string identifier_;
};

// Calls a host function on an object (its class's method, such as a string
// object's "char"); nonzero when the function fails. GNU Octave's MEX
// interface has no mexCallMATLABWithObject: its mexCallMATLAB dispatches on
// objects as well, and traps the function's errors when asked to, so that
// every Octave build fails as the .oct binding does, with a status. Octave's
// exit and interrupt pass on as a HostUnwind.
inline int call_host_method(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
#if defined(HAVE_OCTAVE)
    try {
        mxArray* error = mexCallMATLABWithTrap(nlhs, plhs, nrhs, prhs, name);
        if (error == nullptr) return 0;
        mxDestroyArray(error);
        return 1;
    } catch (const octave::exit_exception&) {
        throw HostUnwind{std::current_exception()};
    } catch (const octave::interrupt_exception&) {
        throw HostUnwind{std::current_exception()};
    }
#else
    return mexCallMATLABWithObject(nlhs, plhs, nrhs, prhs, name);
#endif
}

// The data of a real double array and how many of its elements the core
// reads, a count the core holds as a 32-bit signed integer.
struct Column {
    const double* data;
    int32_t rows;
};

// A real double matrix, its data read only once its shape has been checked.
struct DoubleMatrix {
    const mxArray* array;
    size_t rows;
    size_t columns;
    const double* data() const { return mxGetPr(array); }
};

// Argument checks that name the function in their identifiers
// ("function:mnemonic") and the argument in their messages.
class Gateway {
public:
    explicit Gateway(const char* function) : function_(function) {}

    const char* function() const { return function_; }

    // The fixed count messages carry no identifier, as the hosts raise them.
    static void check_counts(int nrhs, int inputs, const char* input_message, int nlhs, int outputs,
                             const char* output_message) {
        if (nrhs != inputs) throw GatewayError(input_message);
        if (nlhs != outputs) throw GatewayError(output_message);
    }

    [[noreturn]] void fail(const char* mnemonic, const std::string& message) const {
        throw GatewayError(std::string(function_) + ":" + mnemonic, message);
    }

    // The getters check an input and only then read it: GNU Octave converts
    // an input on the first read of its data, which for a huge range would
    // come before the error that refuses it.

    // The data of a real double array holding at least the elements the core reads.
    const double* doubles(const mxArray* array, int position, const char* name, size_t at_least = 0) const {
        require_real_double(array, position, name);
        require_elements(array, position, name, at_least);
        return mxGetPr(array);
    }

    // The first element of a real double array.
    double scalar(const mxArray* array, int position, const char* name) const {
        return doubles(array, position, name, 1)[0];
    }

    // The first column of a real double array, elements 0 … M−1, which the
    // core reads. Rows alone promise no elements: an M×0 array has M rows and none.
    Column first_column(const mxArray* array, int position, const char* name) const {
        require_real_double(array, position, name);
        const int32_t rows = count32(mxGetM(array), position, name, "rows");
        require_elements(array, position, name, static_cast<size_t>(rows));
        return {mxGetPr(array), rows};
    }

    // Every element of a real double array, in storage order, as one column.
    Column all_elements(const mxArray* array, int position, const char* name) const {
        require_real_double(array, position, name);
        const int32_t rows = count32(mxGetNumberOfElements(array), position, name, "elements");
        return {mxGetPr(array), rows};
    }

    // A real double matrix whose shape the gateway checks further before
    // the core reads its data.
    DoubleMatrix double_matrix(const mxArray* array, int position, const char* name) const {
        require_real_double(array, position, name);
        return {array, mxGetM(array), mxGetN(array)};
    }

    // A count the core holds as a 32-bit signed integer.
    int32_t count32(size_t count, int position, const char* name, const char* what) const {
        if (count > static_cast<size_t>(INT32_MAX)) {
            fail("tooLarge", describe(position, name) + " has " + std::to_string(count) + " " + what +
                                 "; at most 2147483647 are supported.");
        }
        return static_cast<int32_t>(count);
    }

    // The bytes of an output of rows × columns elements of element_size
    // bytes; an output the address space cannot hold (on 32-bit platforms)
    // is an error, not a wrapped size.
    size_t output_bytes(size_t rows, size_t columns, size_t element_size) const {
        if (rows != 0 && columns > SIZE_MAX / element_size / rows) {
            fail("tooLarge", "The output of " + std::to_string(rows) + "x" + std::to_string(columns) +
                                 " elements exceeds this platform's " + std::to_string(sizeof(void*) * 8) +
                                 "-bit address space.");
        }
        return rows * columns * element_size;
    }

    static std::string describe(int position, const char* name) {
        return "Input " + std::to_string(position) + " (" + name + ")";
    }

    static std::string type_of(const mxArray* array) {
        std::string type = mxIsSparse(array) ? "sparse " : "";
        if (mxIsComplex(array)) type += "complex ";
        return type + mxGetClassName(array);
    }

private:
    void require_real_double(const mxArray* array, int position, const char* name) const {
        if (mxGetClassID(array) != mxDOUBLE_CLASS || mxIsComplex(array) || mxIsSparse(array)) {
            fail("notRealDouble",
                 describe(position, name) + " must be a real double array, not " + type_of(array) + ".");
        }
    }

    void require_elements(const mxArray* array, int position, const char* name, size_t at_least) const {
        if (mxGetNumberOfElements(array) < at_least) {
            fail("tooFewElements", describe(position, name) + " must hold at least " + std::to_string(at_least) +
                                       " element" + (at_least == 1 ? "" : "s") + ", but holds " +
                                       std::to_string(mxGetNumberOfElements(array)) + ".");
        }
    }

    const char* function_;
};

// Whether a host call failed for want of memory. GNU Octave's MEX interface
// raises an array or block it cannot allocate as an error of its own,
// "<function>: failed to allocate N bytes of memory" (or a size too large for
// its index type), where the other hosts throw std::bad_alloc. It is told by
// its text alone: naming Octave's error type would tie the module to
// liboctinterp's type information, which a .mex is not linked against.
inline bool host_out_of_memory(const std::exception& error) {
#if defined(HAVE_OCTAVE)
    return std::strstr(error.what(), "failed to allocate") != nullptr ||
           std::strstr(error.what(), "too large for Octave's index type") != nullptr;
#else
    (void)error;
    return false;
#endif
}

// Runs a gateway body and raises what it threw as the host's error, after the
// body's objects have been destroyed. The text is kept in fixed buffers on
// this frame, so raising (which does not return) leaks nothing.
template <class Body>
void run_gateway(const char* function, Body&& body) {
    char identifier[128] = "";
    char message[1024] = "";
    try {
        const Gateway gateway(function);
        body(gateway);
        return;
    } catch (const HostUnwind& host) {
        std::rethrow_exception(host.exception);
    } catch (const GatewayError& error) {
        std::snprintf(identifier, sizeof identifier, "%s", error.identifier().c_str());
        std::snprintf(message, sizeof message, "%s", error.what());
    } catch (const Cancelled& cancelled) {
        std::snprintf(identifier, sizeof identifier, "%s:%s", function, kInterruptedSuffix);
        std::snprintf(message, sizeof message, "%s", cancelled.what());
    } catch (const std::exception& error) {
        const bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr || host_out_of_memory(error);
        std::snprintf(identifier, sizeof identifier, "%s:%s", function, memory ? "outOfMemory" : "error");
        std::snprintf(message, sizeof message, "%s", memory ? "Out of memory." : error.what());
    }
    if (identifier[0] == '\0') mexErrMsgTxt(message);
    mexErrMsgIdAndTxt(identifier, "%s", message);
}

}  // namespace volkit
