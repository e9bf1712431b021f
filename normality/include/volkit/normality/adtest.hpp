// Anderson–Darling test of a sample against a normal distribution of given
// mean and standard deviation, with the critical values of five test cases at
// seven significance levels.
//
// Plain functions over raw pointers and scalars; no host is needed. The
// parameter errors are thrown as volkit::AdtestParameterError (a
// std::invalid_argument) carrying the exact message text and the parameter
// at fault, before a decision is formed and with nothing left allocated.
// Scratch memory that cannot be obtained is reported as std::bad_alloc.
//
// Fixed interface names, spelt as users of the toolkit know them (global, no
// prefix): adtest, adtest_sorted_data, compDouble, ctable and alphaVec.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace volkit {

// The parameter a parameter error is about: the test case, the significance
// level, or the sample count.
enum class AdtestParameter { kAdCase, kAlpha, kCount };

// A parameter error of the test. Callers that know std::invalid_argument
// alone get the message; a host tells the errors apart by parameter().
class AdtestParameterError : public std::invalid_argument {
public:
    AdtestParameterError(AdtestParameter parameter, const char* message)
        : std::invalid_argument(message), parameter_(parameter) {}
    AdtestParameter parameter() const noexcept { return parameter_; }

private:
    AdtestParameter parameter_;
};

}  // namespace volkit

// The admissible significance levels; the position of alpha here is the
// column of ctable.
extern const double alphaVec[7];

// Critical values, 5 rows (ad_case 0..4) of 7 columns (alphaVec order), stored
// row after row: the value for ad_case r and level k is ctable[7 * r + k].
extern const double ctable[35];

// Comparator over doubles in qsort's form: -1, 1, or 0 when neither is
// smaller (which includes every comparison with a NaN).
int compDouble(const void* a, const void* b);

// The decision for a sample in ascending order (the order is not checked):
// true when the statistic exceeds the critical value of ad_case at level
// alpha. Besides the ad_case error, throws AdtestParameterError "Admissible
// 'alpha' values: 0.25,  0.15,  0.10,  0.05,  0.025, 0.01, 0.005" when alpha
// is not within 1e-10 of one of the seven levels; that check follows the
// statistic. A NaN statistic gives false.
bool adtest_sorted_data(const double* x, int32_t n, double mean, double sd, double alpha, int32_t ad_case);

// The same for a sample in any order: a sorted copy is tested, and x itself
// is left unchanged. A sample holding a NaN is not sorted: its
// statistic is NaN in any order, so the decision is false.
bool adtest(const double* x, int32_t n, double mean, double sd, double alpha, int32_t ad_case);
