// K = pair_blocks3(U, V, W, A): the 3N-by-3N matrix of 3x3 blocks coupling
// every pair of the N components, summed over the M samples.
#include "pair_blocks3_mex.hpp"

MEX_FILE_REQUIRED_API_VERSION(0x2019B, 0x7300000)

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::pair_blocks3_gateway(false, nlhs, plhs, nrhs, prhs);
}
