/*
 * Drives the normality_check module through its gateway and checks its 0/1 decisions and its error
 * reports. decide makes one successful call with a sample and four scalars and unwraps the single
 * 1×1 double it returns. The cases cover how adCase and alpha are interpreted, how empty and
 * non-finite samples behave, and whether the sample is read in storage order. They also cover the
 * identifier and message of every validation error, and the element-count limit on x.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "float_bits.hpp"
#include "module_test.hpp"
#include "samples.hpp"

using volkit::Array;

namespace {

const char* const kCaseMessage = "'adCase' must be an integer between 0 and 4.";
const char* const kAlphaMessage = "Admissible 'alpha' values: 0.25,  0.15,  0.10,  0.05,  0.025, 0.01, 0.005";

// The decision of a successful call, checked to be a real double 1×1.
double decide(const Array& x, double mu, double sigma, double alpha, double ad_case) {
    const auto result =
        cached_module("normality_check")
            .call(1, {x, Array::scalar(mu), Array::scalar(sigma), Array::scalar(alpha), Array::scalar(ad_case)});
    const auto& outputs = expect_success(result);
    if (outputs.size() != 1) {
        ADD_FAILURE() << "expected one output";
        // -1 never equals an expected 0 or 1, so the calling EXPECT_EQ fails as well and names the
        // case.
        return -1;
    }
    EXPECT_EQ(outputs[0].class_id(), mxDOUBLE_CLASS);
    EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{1, 1}));
    // at(0) throws instead of reading past the end when the output holds no element.
    return outputs[0].values().at(0);
}

}  // namespace

TEST(NormalityCheckGateway, Decisions) {
    // Against N(10, 2^2) the statistic of normal_sample() is 1.6431, or
    // 1.6678 with the case-4 factor.
    const Array x = Array::column(normal_sample());
    // Statistic 1.6431 against 2.492 at alpha 0.05 in case 0 gives 0. Against 1.610 at alpha 0.15
    // it gives 1. The case-4 statistic 1.6678 against 1.321 gives 1.
    struct Case {
        const char* name;
        Array x;
        double mu, sigma, alpha, ad_case;
        // A NaN statistic compares false with every critical value and decides 0. An infinite
        // statistic exceeds all of them and decides 1.
        double expected;
    } cases[] = {
        {"case 0 below 2.492", x, 10, 2, 0.05, 0, 0},
        {"case 0 above 1.610", x, 10, 2, 0.15, 0, 1},
        {"case 4 above 1.321", x, 10, 2, 0.05, 4, 1},
        {"adCase 4.9 runs case 4", x, 10, 2, 0.05, 4.9, 1},
        {"adCase -0.5 runs case 0", x, 10, 2, 0.05, -0.5, 0},
        {"adCase 0.9 runs case 0", x, 10, 2, 0.05, 0.9, 0},
        {"alpha 0.05 + 5e-11 selects 0.05", x, 10, 2, 0.05 + 5e-11, 4, 1},
        {"a row vector", Array::row(normal_sample()), 10, 2, 0.05, 4, 1},
        {"empty sample: NaN statistic", Array::matrix(0, 0), 0, 1, 0.05, 0, 0},
        {"far tail: infinite statistic", Array::column({-1, 0, 40}), 0, 1, 0.005, 0, 1},
        {"NaN in the sample", Array::column({-1, kNaN, 1}), 0, 1, 0.25, 3, 0},
        {"sigma 0, values off the mean", Array::column({1, 2}), 1.5, 0, 0.005, 0, 1},
        {"sigma 0, a value at the mean", Array::column({1, 1.5, 2}), 1.5, 0, 0.25, 0, 0},
    };
    // SCOPED_TRACE attaches the case name to any failure inside decide as well as to the
    // comparison here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decide(c.x, c.mu, c.sigma, c.alpha, c.ad_case), c.expected);
    }
}

TEST(NormalityCheckGateway, SampleIsReadInStorageOrderAndNotSorted) {
    // Column-major storage of this 8x5 matrix is the ascending sample; read
    // row by row it is not sorted, and neither is the descending copy.
    const std::vector<double> sorted = normal_sample();
    // by_rows places sorted[r*5+c] at storage index c*8+r. Reading the 8×5 matrix row by row
    // therefore gives the ascending sample, while its storage order does not.
    std::vector<double> by_rows(40);
    for (size_t r = 0; r < 8; ++r) {
        for (size_t c = 0; c < 5; ++c) by_rows[c * 8 + r] = sorted[r * 5 + c];
    }
    // At alpha 0.005 the ascending sample gives 0 whether it arrives as a column or as an 8×5
    // matrix, because only storage order counts.
    EXPECT_EQ(decide(Array::column(sorted), 10, 2, 0.005, 0), 0);
    EXPECT_EQ(decide(Array::matrix(8, 5, sorted), 10, 2, 0.005, 0), 0);
    // The same values in a non-ascending storage order decide 1, and so does the descending copy
    // below, so the gateway does not sort the sample before testing it.
    EXPECT_EQ(decide(Array::matrix(8, 5, by_rows), 10, 2, 0.005, 0), 1);
    EXPECT_EQ(decide(Array::column(std::vector<double>(sorted.rbegin(), sorted.rend())), 10, 2, 0.005, 0), 1);
}

TEST(NormalityCheckGateway, Errors) {
    const Array x = Array::column(normal_sample());
    const Array s = Array::scalar(1);
    const Array alpha = Array::scalar(0.05);
    const Array empty = Array::matrix(0, 0);
    // The last three entries show the check order. An empty x with a bad alpha still reports
    // badAlpha, and a bad alpha with a bad adCase reports badCase, so adCase is validated before
    // alpha. A fractional adCase such as 4.9 or -0.5 runs (see Decisions), while -1, 5, NaN and
    // -inf are rejected. Alpha is accepted 5e-11 from 0.05 but not 2e-10 from it.
    expect_errors(cached_module("normality_check"),
                  {
                      {1, {x, s, s, alpha}, "normality_check:wrongInputCount", "Five input required."},
                      {1, {x, s, s, alpha, s, s}, "normality_check:wrongInputCount", "Five input required."},
                      {0, {x, s, s, alpha, s}, "normality_check:wrongOutputCount", "One output required."},
                      {2, {x, s, s, alpha, s}, "normality_check:wrongOutputCount", "One output required."},
                      {1,
                       {Array::numeric(mxSINGLE_CLASS, {3, 1}), s, s, alpha, s},
                       "normality_check:notRealDouble",
                       "Input 1 (x) must be a real double array, not single."},
                      {1,
                       {Array::complex_matrix(3, 1), s, s, alpha, s},
                       "normality_check:notRealDouble",
                       "Input 1 (x) must be a real double array, not complex double."},
                      {1,
                       {Array::cell(1, 3), s, s, alpha, s},
                       "normality_check:notRealDouble",
                       "Input 1 (x) must be a real double array, not cell."},
                      {1,
                       {x, empty, s, alpha, s},
                       "normality_check:tooFewElements",
                       "Input 2 (mu) must hold at least 1 element, but holds 0."},
                      {1,
                       {x, s, Array::numeric(mxINT32_CLASS, {1, 1}), alpha, s},
                       "normality_check:notRealDouble",
                       "Input 3 (sigma) must be a real double array, not int32."},
                      {1,
                       {x, s, s, Array::char_row("a"), s},
                       "normality_check:notRealDouble",
                       "Input 4 (alpha) must be a real double array, not char."},
                      {1,
                       {x, s, s, alpha, empty},
                       "normality_check:tooFewElements",
                       "Input 5 (adCase) must hold at least 1 element, but holds 0."},
                      {1, {x, s, s, alpha, Array::scalar(-1)}, "normality_check:badCase", kCaseMessage},
                      {1, {x, s, s, alpha, Array::scalar(5)}, "normality_check:badCase", kCaseMessage},
                      {1, {x, s, s, alpha, Array::scalar(kNaN)}, "normality_check:badCase", kCaseMessage},
                      {1, {x, s, s, alpha, Array::scalar(-kInf)}, "normality_check:badCase", kCaseMessage},
                      {1,
                       {x, s, s, alpha, Array::scalar(4294967296.0 + 3)},
                       "normality_check:badCase",
                       kCaseMessage},  // would wrap to 3
                      {1, {x, s, s, Array::scalar(0.05 + 2e-10), s}, "normality_check:badAlpha", kAlphaMessage},
                      {1, {x, s, s, Array::scalar(kNaN), s}, "normality_check:badAlpha", kAlphaMessage},
                      {1, {empty, s, s, Array::scalar(0.3), s}, "normality_check:badAlpha", kAlphaMessage},
                      {1, {x, s, s, Array::scalar(0.3), Array::scalar(5)}, "normality_check:badCase", kCaseMessage},
                  });
}

TEST(NormalityCheckGateway, SampleBeyondThe32BitCountIsRejected) {
    // 2^31 doubles: 16 GiB of address space that is never touched.
    Array x;
    try {
        // Allocation can fail on hosts with little address space; the test is then skipped instead
        // of failing.
        x = Array::numeric(mxDOUBLE_CLASS, {size_t{1} << 31, 1});
    } catch (const std::bad_alloc&) {
        GTEST_SKIP() << "no address space for a 2^31-element array";
    }
    // Moved, never copied: a copy would write all 16 GiB.
    std::vector<Array> inputs;
    // Only the limit is at stake: 2^31 elements is one more than the 2147483647 allowed.
    inputs.push_back(std::move(x));
    for (double value : {1.0, 1.0, 0.05, 1.0}) inputs.push_back(Array::scalar(value));
    expect_error(cached_module("normality_check").call(1, inputs), "normality_check:tooLarge",
                 "Input 1 (x) has 2147483648 elements; at most 2147483647 are supported.");
}
