// accum_derivs3 through the embedded host: outputs, argument counts,
// validation of every input the core reads, no leaks.
#include <gtest/gtest.h>

#include <vector>

#include "module_test.hpp"

using volkit::Array;

// The first column {1, 1} of the column-major 2×2 u gives two identical samples (1, 2, 3) with a =
// 1, b = 0.5, sxy = 1 and sz = 2, so g and H are twice one sample's sums: g = −2·(1, 2, 3), and
// H's diagonal adds 2·(1 + 1, 4 + 1, 9 + 1/4).
TEST(AccumDerivs3Gateway, SumsTheFirstColumnIntoGAndH) {
    // The second column of u is never read.
    const Array u = Array::matrix(2, 2, {1, 1, 99, 99});
    const auto result = cached_module("accum_derivs3")
                            .call(2, {u, Array::column({2, 2}), Array::column({3, 3}), Array::column({1, 1}),
                                      Array::column({0.5, 0.5}), Array::scalar(1), Array::scalar(2)});
    const auto& outputs = expect_success(result);
    ASSERT_EQ(outputs.size(), 2u);
    // g comes back as a 3×1 column and H as a full 3×3 matrix, whatever shapes the inputs have.
    EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{3, 1}));
    EXPECT_EQ(outputs[1].dims(), (std::vector<size_t>{3, 3}));
    EXPECT_EQ(outputs[0].values(), (std::vector<double>{-2, -4, -6}));
    EXPECT_EQ(outputs[1].values(), (std::vector<double>{4, 4, 6, 4, 10, 12, 6, 12, 18.5}));
}

// u with zero rows means zero samples, so a cell, a char row, a struct, empty widths and an int8
// array all pass; both outputs must still come back, filled with zeros.
TEST(AccumDerivs3Gateway, NoSamplesGiveZerosWithoutReadingTheRest) {
    const auto result =
        cached_module("accum_derivs3")
            .call(2, {Array::matrix(0, 2), Array::cell(0, 0), Array::char_row(""), Array::matrix(0, 0),
                      Array::structure(1, 1), Array::matrix(0, 0), Array::numeric(mxINT8_CLASS, {0, 0})});
    const auto& outputs = expect_success(result);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].values(), std::vector<double>(3, 0.0));
    EXPECT_EQ(outputs[1].values(), std::vector<double>(9, 0.0));
}

// Each row lists the output count, the inputs, and the expected identifier and message. With eight
// inputs and one output both counts are wrong, yet the input count is reported, so it is checked
// first. An output count of 0, 1 or 3 is refused. The sample count is u's row count, so a
// one-element b fails against two samples. The widths need only one element each, and a complex or
// single array fails the real-double check like a char one.
TEST(AccumDerivs3Gateway, CountAndValidationErrors) {
    const Array s = Array::column({1, 2});
    const Array one = Array::scalar(1);
    expect_errors(cached_module("accum_derivs3"),
                  {
                      {2, {s, s, s, s, s, one}, "accum_derivs3:wrongInputCount", "Seven input required."},
                      {1, {s, s, s, s, s, one, one, one}, "accum_derivs3:wrongInputCount", "Seven input required."},
                      {1, {s, s, s, s, s, one, one}, "accum_derivs3:wrongOutputCount", "Two output required."},
                      {0, {s, s, s, s, s, one, one}, "accum_derivs3:wrongOutputCount", "Two output required."},
                      {3, {s, s, s, s, s, one, one}, "accum_derivs3:wrongOutputCount", "Two output required."},
                      {2,
                       {Array::char_row("ab"), s, s, s, s, one, one},
                       "accum_derivs3:notRealDouble",
                       "Input 1 (u) must be a real double array, not char."},
                      {2,
                       {s, s, s, s, Array::scalar(1), one, one},
                       "accum_derivs3:tooFewElements",
                       "Input 5 (b) must hold at least 2 elements, but holds 1."},
                      {2,
                       {s, s, Array::complex_matrix(2, 1), s, s, one, one},
                       "accum_derivs3:notRealDouble",
                       "Input 3 (w) must be a real double array, not complex double."},
                      {2,
                       {s, s, s, s, s, Array::matrix(0, 0), one},
                       "accum_derivs3:tooFewElements",
                       "Input 6 (sxy) must hold at least 1 element, but holds 0."},
                      {2,
                       {s, s, s, s, s, one, Array::numeric(mxSINGLE_CLASS, {1, 1})},
                       "accum_derivs3:notRealDouble",
                       "Input 7 (sz) must be a real double array, not single."},
                  });
}
