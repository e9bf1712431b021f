// The gateway of accum_derivs3, [g, H] = accum_derivs3(u, v, w, a, b, sxy, sz),
// and of its continuation from the sums of the samples before,
// [g, H] = f(u, v, w, a, b, sxy, sz, g0, H0), which the Python package uses
// to carry the running sums of a sample in chunks from chunk to chunk: the
// core adds onto what g and H hold, so continuing from the previous chunk's
// sums gives the bits of one call over all the samples.
#pragma once

#include <algorithm>

#include "gateway.hpp"
#include "mex.h"
#include "volkit/gaussian/derivs3.hpp"

namespace volkit {

inline void accum_derivs3_gateway(bool from_sums, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::run_gateway("accum_derivs3", [&](const volkit::Gateway& gw) {
        if (from_sums) {
            gw.check_counts(nrhs, 9, "Nine input required.", nlhs, 2, "Two output required.");
        } else {
            gw.check_counts(nrhs, 7, "Seven input required.", nlhs, 2, "Two output required.");
        }
        static const char* const names[] = {"u", "v", "w", "a", "b", "sxy", "sz"};
        const volkit::Column u = gw.first_column(prhs[0], 1, names[0]);
        const int32_t m = u.rows;
        // With no samples the core reads none of the other inputs.
        const double* data[7] = {u.data};
        if (m > 0) {
            for (int k = 1; k < 7; ++k) {
                data[k] = gw.doubles(prhs[k], k + 1, names[k], k < 5 ? static_cast<size_t>(m) : 1);
            }
        }
        const double* g0 = from_sums ? gw.doubles(prhs[7], 8, "g0", 3) : nullptr;
        const double* h0 = from_sums ? gw.doubles(prhs[8], 9, "H0", 9) : nullptr;
        // The host's zero fill is where the sums of one call start.
        plhs[0] = mxCreateDoubleMatrix(3, 1, mxREAL);
        plhs[1] = mxCreateDoubleMatrix(3, 3, mxREAL);
        if (from_sums) {
            std::copy(g0, g0 + 3, mxGetPr(plhs[0]));
            std::copy(h0, h0 + 9, mxGetPr(plhs[1]));
        }
        accum_derivs3_rows(data[0], data[1], data[2], data[3], data[4], data[5], data[6], m, mxGetPr(plhs[0]),
                           mxGetPr(plhs[1]));
    });
}

}  // namespace volkit
