// gauss3_eval_approx through the embedded host: outputs, argument counts,
// validation of every input the core reads, no leaks.
#include <gtest/gtest.h>

#include <vector>

#include "module_test.hpp"

using volkit::Array;

// x is 3×2 in column order, so its first column is {1, 0, 40} and the 9s must be ignored. With z =
// {2, 0, 0}, sxy 1 and sz 2, the exponents are -1, 0 and -800. They give the fast_exp pattern of
// -1, C0 itself and 0 below the valid range, in a 3×1 column.
TEST(Gauss3EvalApproxGateway, EvaluatesTheFirstColumnOfX) {
    const Array x = Array::matrix(3, 2, {1, 0, 40, 9, 9, 9});
    const auto result = cached_module("gauss3_eval_approx")
                            .call(1, {x, Array::column({0, 0, 0}), Array::column({2, 0, 0}), Array::row({0, 0, 0}),
                                      Array::scalar(1), Array::scalar(2)});
    const auto& outputs = expect_success(result);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{3, 1}));
    EXPECT_EQ(outputs[0].values(), (std::vector<double>{0.36823898553848267, 1.001724720001220703125, 0.0}));
}

TEST(Gauss3EvalApproxGateway, EmptyAndErrors) {
    // Zero rows in x give a 0×1 result, while the other five inputs are a cell, a char row and
    // empty matrices that could not pass validation if they were read.
    const auto empty = cached_module("gauss3_eval_approx")
                           .call(1, {Array::matrix(0, 3), Array::cell(0, 0), Array::char_row(""), Array::matrix(0, 0),
                                     Array::matrix(0, 0), Array::matrix(0, 0)});
    EXPECT_EQ(expect_success(empty).at(0).dims(), (std::vector<size_t>{0, 1}));
    const Array x = Array::column({1, 2});
    const Array c = Array::row({0, 0, 0});
    const Array one = Array::scalar(1);
    // z as a scalar fails because each coordinate input must hold at least as many elements as x
    // has rows, here 2.
    expect_errors(cached_module("gauss3_eval_approx"),
                  {
                      {1, {x, x, x, c, one}, "gauss3_eval_approx:wrongInputCount", "Six input required."},
                      {2, {x, x, x, c, one, one}, "gauss3_eval_approx:wrongOutputCount", "One output required."},
                      {1,
                       {Array::numeric(mxSINGLE_CLASS, {2, 1}), x, x, c, one, one},
                       "gauss3_eval_approx:notRealDouble",
                       "Input 1 (x) must be a real double array, not single."},
                      {1,
                       {x, x, Array::scalar(0), c, one, one},
                       "gauss3_eval_approx:tooFewElements",
                       "Input 3 (z) must hold at least 2 elements, but holds 1."},
                  });
}
