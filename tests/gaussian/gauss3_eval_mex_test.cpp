/*
 * Drives the gauss3_eval module through the cached embedded host and checks its outputs, error
 * identifiers and messages. One test evaluates two samples against known doubles. Another shows
 * that an x with no rows yields a 0×1 column while inputs 2 to 6 are left unvalidated. A third
 * test pins one error per argument-count and per-input check. The last runs the same check on
 * three gateways (gauss3_eval, gauss3_eval_approx and accum_derivs3): an input 1 whose rows give a
 * sample count but which holds no elements must be refused before anything is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_test.hpp"

using volkit::Array;

TEST(Gauss3Gateway, EvaluatesTheFirstColumnOfX) {
    // Column-major 2×3, so the first column is {1, 0}. Sample 1 gives (1/1 + 4/4) × -0.5 = -1 and
    // e^-1 = 0.36787944117144233. Sample 2 sits at the centre and gives exactly 1.0, where the
    // approximate module gives C0.
    const Array x = Array::matrix(2, 3, {1, 0, 9, 9, 9, 9});
    const auto result = cached_module("gauss3_eval")
                            .call(1, {x, Array::column({0, 0}), Array::column({2, 0}), Array::row({0, 0, 0}),
                                      Array::scalar(1), Array::scalar(2)});
    const auto& outputs = expect_success(result);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{2, 1}));
    EXPECT_EQ(outputs[0].values(), (std::vector<double>{0.36787944117144233, 1.0}));
}

TEST(Gauss3Gateway, NoSamplesGiveAnEmptyColumnWithoutReadingTheRest) {
    // Both shapes have zero rows. The int8 sz and the cell and char inputs would fail validation,
    // so success shows that only x's size is read.
    for (const Array& x : {Array::matrix(0, 1), Array::matrix(0, 4)}) {
        const auto result = cached_module("gauss3_eval")
                                .call(1, {x, Array::cell(0, 0), Array::char_row(""), Array::matrix(0, 0),
                                          Array::matrix(0, 0), Array::numeric(mxINT8_CLASS, {0, 0})});
        const auto& outputs = expect_success(result);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{0, 1}));
    }
}

// Each case is the output count requested, the inputs, the error identifier and the message. Seven
// inputs with zero outputs still report wrongInputCount, so the input count is checked first. y
// and z must hold at least x's row count (2), c at least 3 and each width at least 1.
TEST(Gauss3Gateway, CountAndValidationErrors) {
    const Array x = Array::column({1, 2});
    const Array c = Array::row({0, 0, 0});
    const Array one = Array::scalar(1);
    expect_errors(cached_module("gauss3_eval"),
                  {
                      {1, {x, x, x, c, one}, "gauss3_eval:wrongInputCount", "Six input required."},
                      {0, {x, x, x, c, one, one, one}, "gauss3_eval:wrongInputCount", "Six input required."},
                      {0, {x, x, x, c, one, one}, "gauss3_eval:wrongOutputCount", "One output required."},
                      {2, {x, x, x, c, one, one}, "gauss3_eval:wrongOutputCount", "One output required."},
                      {1,
                       {Array::numeric(mxSINGLE_CLASS, {2, 1}), x, x, c, one, one},
                       "gauss3_eval:notRealDouble",
                       "Input 1 (x) must be a real double array, not single."},
                      {1,
                       {x, Array::scalar(1), x, c, one, one},
                       "gauss3_eval:tooFewElements",
                       "Input 2 (y) must hold at least 2 elements, but holds 1."},
                      {1,
                       {x, x, Array::complex_matrix(2, 1), c, one, one},
                       "gauss3_eval:notRealDouble",
                       "Input 3 (z) must be a real double array, not complex double."},
                      {1,
                       {x, x, x, Array::row({0, 0}), one, one},
                       "gauss3_eval:tooFewElements",
                       "Input 4 (c) must hold at least 3 elements, but holds 2."},
                      {1,
                       {x, x, x, c, Array::matrix(0, 0), one},
                       "gauss3_eval:tooFewElements",
                       "Input 5 (sxy) must hold at least 1 element, but holds 0."},
                      {1,
                       {x, x, x, c, one, Array::numeric(mxINT32_CLASS, {1, 1})},
                       "gauss3_eval:notRealDouble",
                       "Input 6 (sz) must be a real double array, not int32."},
                  });
}

TEST(GaussianGateways, RowsWithoutElementsAreRefused) {
    // Input 1 gives the sample count by its rows, and its first column is
    // read: an M×0 or M×N×0 array has the rows but not the elements. Read,
    // the small ones take foreign memory and the ten million rows fault.
    const struct {
        const char* function;
        const char* name;
        // Number of inputs the gateway needs. Every input after the first is filled with a 5×1
        // matrix.
        int inputs;
        // Number of outputs to request, so that argument counts are never the error.
        int outputs;
    } gateways[] = {{"gauss3_eval", "x", 6, 1}, {"gauss3_eval_approx", "x", 6, 1}, {"accum_derivs3", "u", 7, 2}};
    const struct {
        std::vector<size_t> dims;
        // The row count as text: the element minimum the message reports for that shape.
        std::string holds;
    } shapes[] = {{{5, 0}, "5"}, {{2, 3, 0}, "2"}, {{10000000, 0}, "10000000"}};
    for (const auto& gateway : gateways) {
        std::vector<ErrorCase> cases;
        for (const auto& shape : shapes) {
            // A real double array with a zero dimension, so it has rows but no elements, e.g.
            // 2×3×0 has 2 rows and 0 elements.
            std::vector<Array> inputs{Array::numeric(mxDOUBLE_CLASS, shape.dims)};
            // Enough for the small shapes, so that input 1 is all that is wrong.
            const Array samples = Array::matrix(5, 1);
            while (static_cast<int>(inputs.size()) < gateway.inputs) inputs.push_back(samples);
            // The message gives the first dimension as required and 0 as held: "at least 2
            // elements, but holds 0" for {2, 3, 0}.
            cases.push_back({gateway.outputs, inputs, std::string(gateway.function) + ":tooFewElements",
                             std::string("Input 1 (") + gateway.name + ") must hold at least " + shape.holds +
                                 " elements, but holds 0."});
        }
        expect_errors(cached_module(gateway.function), cases);
    }
}
