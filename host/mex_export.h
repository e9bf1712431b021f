/* MEX_EXPORT marks what a module exports: its gateway and version entry
 * points. Shared by the embedded host's mex.h and the gateway helpers, which
 * also build against MATLAB's or Octave's own mex.h. */
#ifndef VOLKIT_MEX_EXPORT_H
#define VOLKIT_MEX_EXPORT_H

#if defined(_WIN32)
#define MEX_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define MEX_EXPORT __attribute__((visibility("default")))
#else
#define MEX_EXPORT
#endif

#endif
