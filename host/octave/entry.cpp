// The Octave entry point of one module: compiled once per module, with
// VOLKIT_OCTAVE_FUNCTION set to the module's name, beside its gateway, and
// octave_help.h generated from its help file (Octave takes the help text of
// a function file from its entry point, not from a .m file beside it).
#include "octave_binding.hpp"
#include "octave_help.h"

#ifndef VOLKIT_OCTAVE_FUNCTION
#error "VOLKIT_OCTAVE_FUNCTION must name the module"
#endif

// The gateway's entry, as mex.h declares it (mxArray is mxArray_tag).
extern "C" void mexFunction(int nlhs, mxArray_tag* plhs[], int nrhs, const mxArray_tag* prhs[]);

// Two levels, so that the module name is expanded before it is pasted into
// the installer's symbol and turned into the function's name.
#define VOLKIT_STRINGIFY(name) #name
#define VOLKIT_OCTAVE_DEFUN(name)                                                              \
    DEFUN_DLD(name, args, nargout, kOctaveHelp) {                                             \
        return volkit::octave_host::call_gateway(VOLKIT_STRINGIFY(name), args, nargout, mexFunction); \
    }

// The module is compiled with hidden visibility; Octave finds the installer
// DEFUN_DLD defines by its name, so it alone is visible (the linker's
// version script then exports nothing else).
#pragma GCC visibility push(default)
VOLKIT_OCTAVE_DEFUN(VOLKIT_OCTAVE_FUNCTION)
#pragma GCC visibility pop
