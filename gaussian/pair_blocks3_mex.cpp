// K = pair_blocks3(U, V, W, A): the 3N-by-3N matrix of 3x3 blocks coupling
// every pair of the N components, summed over the M samples.
#include "volkit/gaussian/pair_blocks3.hpp"

#include <cstdint>
#include <string>

#include "gateway.hpp"
#include "mex.h"

MEX_FILE_REQUIRED_API_VERSION(0x2019B, 0x7300000)

namespace {

// Largest N whose 3N-by-3N double result has a byte count within a signed
// 64-bit range: (3N)^2 * 8 <= 2^63.
constexpr size_t kMaxComponents = (size_t{1} << 30) / 3;

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::run_gateway("pair_blocks3", [&](const volkit::Gateway& gw) {
        gw.check_counts(nrhs, 4, "Four input required.", nlhs, 1, "One output required.");
        const volkit::DoubleMatrix u = gw.double_matrix(prhs[0], 1, "U");
        const size_t m = u.rows;
        const size_t n = u.columns;
        if (n > kMaxComponents) {
            gw.fail("tooLarge", volkit::Gateway::describe(1, "U") + " has " + std::to_string(n) +
                                    " columns; the 3N-by-3N result allows at most " + std::to_string(kMaxComponents) +
                                    ".");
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
        plhs[0] = mxCreateDoubleMatrix(3 * n, 3 * n, mxREAL);
        if (n == 0) return;
        pair_blocks3_fill(samples[0], samples[1], samples[2], samples[3], static_cast<int64_t>(m),
                          static_cast<int64_t>(n), mxGetPr(plhs[0]));
    });
}
