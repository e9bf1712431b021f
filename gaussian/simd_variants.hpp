// Each Gaussian kernel on a forced instruction-set level, so that tests and
// benchmarks can compare the levels: every level gives the same bits. Not
// installed: callers get the widest level through the public headers.
#pragma once

#include <cstdint>

#include "simd_level.hpp"

namespace volkit {

// gauss3_eval_rows on a forced level. Precondition: simd_level_supported(level).
void gauss3_eval_rows_on(SimdLevel level, const double* x, const double* y, const double* z, const double* c,
                         const double* sxy, const double* sz, int32_t m, double* out);

// gauss3_eval_approx_rows on a forced level. Precondition: simd_level_supported(level).
void gauss3_eval_approx_rows_on(SimdLevel level, const double* x, const double* y, const double* z, const double* c,
                                const double* sxy, const double* sz, int32_t m, double* out);

// pair_blocks3_fill on a forced level. Precondition: simd_level_supported(level).
void pair_blocks3_fill_on(SimdLevel level, const double* u, const double* v, const double* w, const double* a,
                          int64_t m, int64_t n, double* k);

}  // namespace volkit
