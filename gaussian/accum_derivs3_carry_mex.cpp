// [g, H] = accum_derivs3 continued from the sums g0 (3 elements) and H0
// (3×3) of the samples before: the Python package's volkit._accum_derivs3_carry,
// with which volkit.dask sums a sample in chunks in sample order. Not a
// MATLAB function.
#include "accum_derivs3_mex.hpp"

MEX_FILE_REQUIRED_API_VERSION(0x2019B, 0x7300000)

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::accum_derivs3_gateway(true, nlhs, plhs, nrhs, prhs);
}
