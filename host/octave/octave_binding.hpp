// The Octave binding of the host layer: each module's gateway, unchanged, is
// also built as an Octave function file (.oct) whose entry point hands its
// arguments to call_gateway. The MEX calls a gateway makes are answered by
// backend.cpp over Octave's own arrays: inputs are read in place and outputs
// are created as Octave arrays, which go back to Octave without a copy.
//
// Only the binding and the entry points include this header; gateways see
// nothing but mex.h. Octave's headers declare types of the same names as
// mex.h (mxClassID, class mxArray), so the two never meet in one source.
#pragma once

#include <octave/oct.h>

struct mxArray_tag;

namespace volkit::octave_host {

using GatewayFunction = void (*)(int nlhs, mxArray_tag* plhs[], int nrhs, const mxArray_tag* prhs[]);

// Calls a gateway as Octave's MEX interface would: nlhs is nargout, and at
// least one output slot exists. What the gateway created and did not return,
// and what it allocated with mxMalloc, is released before this returns or
// raises. A gateway's error becomes Octave's error with the same identifier,
// its message prefixed by the function's name.
octave_value_list call_gateway(const char* function, const octave_value_list& args, int nargout,
                               GatewayFunction gateway);

}  // namespace volkit::octave_host
