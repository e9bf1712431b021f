// The Python entry point of one module: compiled once per module, with
// VOLKIT_PYTHON_FUNCTION set to the module's name, beside its gateway. The
// extension volkit._<name> has one function, call(nlhs, *args), which
// volkit's own wrapper of the function calls with its arguments in order.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python_binding.hpp"

#ifndef VOLKIT_PYTHON_FUNCTION
#error "VOLKIT_PYTHON_FUNCTION must name the module"
#endif
// The function whose identifiers the module's errors carry: the module's
// own, or for a gateway built for Python alone the function it serves.
#ifndef VOLKIT_PYTHON_ERRORS
#define VOLKIT_PYTHON_ERRORS VOLKIT_PYTHON_FUNCTION
#endif

// The gateway's entry, as mex.h declares it (mxArray is mxArray_tag).
extern "C" void mexFunction(int nlhs, mxArray_tag* plhs[], int nrhs, const mxArray_tag* prhs[]);

#define VOLKIT_STRINGIFY(name) #name
#define VOLKIT_NAME(name) VOLKIT_STRINGIFY(name)
// Two levels, so that the module name is expanded before it is pasted.
#define VOLKIT_PASTE(a, b) a##b
#define VOLKIT_INIT(name) VOLKIT_PASTE(PyInit__, name)

namespace {

#ifdef VOLKIT_PYTHON_READS_FILES
constexpr auto kGilUse = volkit::python_host::GilUse::kReleaseAlways;
#else
constexpr auto kGilUse = volkit::python_host::GilUse::kReleaseForLargeInputs;
#endif

PyObject* call(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return volkit::python_host::call_gateway(mexFunction, VOLKIT_NAME(VOLKIT_PYTHON_ERRORS), kGilUse, args, nargs);
}

PyMethodDef methods[] = {
    {"call", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call)), METH_FASTCALL,
     "call(nlhs, *args): runs the gateway with nlhs outputs over args."},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module = {PyModuleDef_HEAD_INIT, "volkit._" VOLKIT_NAME(VOLKIT_PYTHON_FUNCTION),
                      "The gateway of " VOLKIT_NAME(VOLKIT_PYTHON_FUNCTION) " over NumPy arrays.",
                      -1, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// PyMODINIT_FUNC makes the initialiser visible; the module is compiled with
// hidden visibility and the linker's version script exports nothing else.
PyMODINIT_FUNC VOLKIT_INIT(VOLKIT_PYTHON_FUNCTION)() {
    if (volkit::python_host::initialize() != 0) return nullptr;
    return PyModule_Create(&module);
}
