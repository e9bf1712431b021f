// The gateway of pair_blocks3, K = pair_blocks3(U, V, W, A), and of its
// continuation from the sums of the samples before, K = f(U, V, W, A, K0),
// which the Python package uses to carry the running sums of samples in
// chunks from chunk to chunk: the core adds onto what K holds, so continuing
// from the previous chunk's K gives the bits of one call over all the samples.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "gateway.hpp"
#include "mex.h"
#include "volkit/gaussian/pair_blocks3.hpp"

namespace volkit {

// Largest N whose 3N-by-3N double result has a byte count within a signed
// 64-bit range: (3N)^2 * 8 <= 2^63.
constexpr size_t kMaxPairComponents = (size_t{1} << 30) / 3;

inline void pair_blocks3_gateway(bool from_sums, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::run_gateway("pair_blocks3", [&](const volkit::Gateway& gw) {
        if (from_sums) {
            gw.check_counts(nrhs, 5, "Five input required.", nlhs, 1, "One output required.");
        } else {
            gw.check_counts(nrhs, 4, "Four input required.", nlhs, 1, "One output required.");
        }
        const volkit::DoubleMatrix u = gw.double_matrix(prhs[0], 1, "U");
        const size_t m = u.rows;
        const size_t n = u.columns;
        if (n > kMaxPairComponents) {
            gw.fail("tooLarge", volkit::Gateway::describe(1, "U") + " has " + std::to_string(n) +
                                    " columns; the 3N-by-3N result allows at most " +
                                    std::to_string(kMaxPairComponents) + ".");
        }
        // The samples are read only when there are at least two components.
        const double* samples[4] = {};  // U, V, W, A
        if (m > 0 && n > 1) {
            const size_t elements = m * n;  // U's own element count, so no overflow
            samples[1] = gw.doubles(prhs[1], 2, "V", elements);
            samples[2] = gw.doubles(prhs[2], 3, "W", elements);
            samples[3] = gw.doubles(prhs[3], 4, "A", elements);
            samples[0] = u.data();
        }
        gw.output_bytes(3 * n, 3 * n, sizeof(double));  // within a 32-bit address space too
        const double* k0 = from_sums ? gw.doubles(prhs[4], 5, "K0", 9 * n * n) : nullptr;
        plhs[0] = mxCreateDoubleMatrix(3 * n, 3 * n, mxREAL);
        if (n == 0) return;
        if (from_sums) std::copy(k0, k0 + 9 * n * n, mxGetPr(plhs[0]));
        pair_blocks3_fill(samples[0], samples[1], samples[2], samples[3], static_cast<int64_t>(m),
                          static_cast<int64_t>(n), mxGetPr(plhs[0]));
    });
}

}  // namespace volkit
