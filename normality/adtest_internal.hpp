// The Anderson-Darling core's parts that the tests and benchmarks call on
// their own: the statistic and the sort. Not installed.
#pragma once

#include <cstdint>

#include "volkit/normality/adtest.hpp"

namespace volkit {

// The statistic A of the n values x[0..n-1], taken to be in ascending order,
// corrected for ad_case 3 and 4 (cases 0 to 2 use it as it is). Every step is
// one IEEE double operation in a fixed order, so the value is reproducible
// bit for bit. n = 0 and a NaN anywhere give the quiet NaN
// 0x7FF8000000000000 on every platform; a value whose distribution value
// rounds to 0 or 1 gives +Inf.
// Throws AdtestParameterError "'adCase' must be an integer between 0 and 4."
// when ad_case is outside 0..4 (checked before anything else), and for n < 0.
double adtest_statistic(const double* x, int32_t n, double mean, double sd, int32_t ad_case);

// Writes the n values of x into sorted in ascending order (equal values, -0
// and +0 among them, in any order: they give the same statistic bits). From
// 4096 values on a radix sort on the bit patterns, taking n further values of
// scratch (std::bad_alloc when it cannot). A sample holding a NaN, which has
// no place in the order, is copied as it is. Nothing is written for n <= 0.
void sorted_copy(const double* x, int32_t n, double* sorted);

}  // namespace volkit
