// The Python binding of the host layer: each module's gateway, unchanged, is
// also built as a CPython extension (volkit/_<name>.*.so) whose one function
// hands its arguments to call_gateway. The MEX calls a gateway makes are
// answered by backend.cpp over NumPy arrays: Fortran-ordered inputs are read
// in place, and outputs are created as NumPy arrays, which go back to Python
// without a copy.
//
// Only the backend and the entry points include this header; gateways see
// nothing but mex.h.
#pragma once

#include <Python.h>

struct mxArray_tag;

namespace volkit::python_host {

using GatewayFunction = void (*)(int nlhs, mxArray_tag* plhs[], int nrhs, const mxArray_tag* prhs[]);

// Makes NumPy's C API usable in this extension; -1 with a Python error set
// when NumPy cannot be imported.
int initialize();

// How a module's calls treat the GIL: one that reads files gives it up for
// every call (it may wait on the disk); the others give it up whenever their
// inputs are large enough for the core to outlast the release.
enum class GilUse { kReleaseAlways, kReleaseForLargeInputs };

// Calls a gateway as MATLAB would with nlhs outputs, over the Python
// arguments args[1:] (args[0] is nlhs), the gateway running with the GIL
// released as gil says. Returns the output (a tuple of them for nlhs > 1), or null with
// the Python error set: volkit.Error, with the gateway's identifier and
// message, for an error the gateway raised, and with an identifier of
// `function` ("function:notAnArray", ...) for an argument NumPy could not
// convert. What the gateway created and did not return, and what it
// allocated with mxMalloc, is released first.
PyObject* call_gateway(GatewayFunction gateway, const char* function, GilUse gil, PyObject* const* args,
                       Py_ssize_t nargs);

}  // namespace volkit::python_host
