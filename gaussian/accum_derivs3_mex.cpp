// [g, H] = accum_derivs3(u, v, w, a, b, sxy, sz): gradient and Hessian sums
// with respect to one Gaussian's centre.
#include "accum_derivs3_mex.hpp"

MEX_FILE_REQUIRED_API_VERSION(0x2019B, 0x7300000)

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::accum_derivs3_gateway(false, nlhs, plhs, nrhs, prhs);
}
