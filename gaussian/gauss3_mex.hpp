// The gateway of both Gaussian evaluations: v = f(x, y, z, c, sxy, sz). They
// take the same inputs, check them the same way and return the same M×1
// column; only the core that fills it differs.
#pragma once

#include <cstdint>

#include "gateway.hpp"
#include "mex.h"

namespace volkit {

using Gauss3Rows = void (*)(const double* x, const double* y, const double* z, const double* c, const double* sxy,
                            const double* sz, int32_t m, double* out);

inline void gauss3_gateway(const char* function, Gauss3Rows rows, int nlhs, mxArray* plhs[], int nrhs,
                           const mxArray* prhs[]) {
    volkit::run_gateway(function, [&](const volkit::Gateway& gw) {
        gw.check_counts(nrhs, 6, "Six input required.", nlhs, 1, "One output required.");
        const Column x = gw.first_column(prhs[0], 1, "x");
        // With no samples the core reads nothing else, so nothing else is checked.
        if (x.rows == 0) {
            plhs[0] = mxCreateDoubleMatrix(0, 1, mxREAL);
            return;
        }
        const size_t samples = static_cast<size_t>(x.rows);
        const double* y = gw.doubles(prhs[1], 2, "y", samples);
        const double* z = gw.doubles(prhs[2], 3, "z", samples);
        const double* c = gw.doubles(prhs[3], 4, "c", 3);
        const double* sxy = gw.doubles(prhs[4], 5, "sxy", 1);
        const double* sz = gw.doubles(prhs[5], 6, "sz", 1);
        plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(x.rows), 1, mxREAL);
        rows(x.data, y, z, c, sxy, sz, x.rows, mxGetPr(plhs[0]));
    });
}

}  // namespace volkit
