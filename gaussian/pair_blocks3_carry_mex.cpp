// K = pair_blocks3 continued from the sums K0 (3N×3N) of the samples before:
// the Python package's volkit._pair_blocks3_carry, with which volkit.dask
// sums samples in chunks in sample order. Not a MATLAB function.
#include "pair_blocks3_mex.hpp"

MEX_FILE_REQUIRED_API_VERSION(0x2019B, 0x7300000)

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::pair_blocks3_gateway(true, nlhs, plhs, nrhs, prhs);
}
