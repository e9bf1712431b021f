// [DX, DY] = pairwise_offsets(P, Q): x and y offsets from every point of P to
// every point of Q.
#include "gateway.hpp"
#include "mex.h"
#include "volkit/offsets/offsets.hpp"

#if defined(MEX_LEGACY_VERSION)
MEX_LEGACY_VERSION_EXPORT()
#endif

// The outputs: the oldest size generation offers only mxCreateDoubleMatrix,
// which zero-fills; the others skip that, as the core writes every entry.
static mxArray* create_output(int32_t m, int32_t n) {
#if defined(MX_COMPAT_UNSUFFIXED)
    return mxCreateDoubleMatrix(m, n, mxREAL);
#else
    mwSize dims[2] = {static_cast<mwSize>(m), static_cast<mwSize>(n)};
    return mxCreateUninitNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL);
#endif
}

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::run_gateway("pairwise_offsets", [&](const volkit::Gateway& gw) {
        gw.check_counts(nrhs, 2, "Two input parameters required.", nlhs, 2, "Two output parameters required.");
        const int32_t m = gw.count32(mxGetM(prhs[0]), 1, "P", "rows");
        const size_t p_columns = mxGetN(prhs[0]);
        const int32_t n = gw.count32(mxGetM(prhs[1]), 2, "Q", "rows");
        const size_t q_columns = mxGetN(prhs[1]);
        if (p_columns != 2 || q_columns != 2) gw.fail("not2D", "Only 2D point coordinates are supported.");
        // The core reads the lists as doubles: any other class would be read
        // past its end.
        const double* p = gw.doubles(prhs[0], 1, "P");
        const double* q = gw.doubles(prhs[1], 2, "Q");
        const size_t bytes = gw.output_bytes(static_cast<size_t>(m), static_cast<size_t>(n), sizeof(double));
        plhs[0] = create_output(m, n);
        plhs[1] = create_output(m, n);
        volkit::fault_in_huge_output(mxGetPr(plhs[0]), bytes);
        volkit::fault_in_huge_output(mxGetPr(plhs[1]), bytes);
        calcDiffMatrix(mxGetPr(plhs[0]), mxGetPr(plhs[1]), p, q, m, n);
    });
}
