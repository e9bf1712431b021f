/*
 * Calls the pairwise_offsets module through its gateway with two point lists of two columns each,
 * P and Q, and checks both outputs it returns. Each output has a row per point of P and a column
 * per point of Q, and holds the Q coordinate minus the P coordinate. Further cases check empty
 * lists, count and type validation, and the 32-bit size limit.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "module_test.hpp"

using volkit::Array;

TEST(OffsetsGateway, ReturnsBothOffsetMatrices) {
    // One point per list gives 1×1 outputs: 1 - 0 = 1 in x and 2 - 0 = 2 in y.
    const auto result =
        cached_module("pairwise_offsets").call(2, {Array::matrix(1, 2, {0, 0}), Array::matrix(1, 2, {1, 2})});
    const auto& outputs = expect_success(result);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].values(), std::vector<double>{1});
    EXPECT_EQ(outputs[1].values(), std::vector<double>{2});

    // P rows are (0,0), (10,20) and (-1,5), and Q rows are (1,2) and (4,-8). Entry (1,0) of the
    // first output is 1 - 10 = -9, and of the second 2 - 20 = -18.
    const auto result32 =
        cached_module("pairwise_offsets")
            .call(2, {Array::matrix(3, 2, {0, 10, -1, 0, 20, 5}), Array::matrix(2, 2, {1, 4, 2, -8})});
    const auto& out = expect_success(result32);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].dims(), (std::vector<size_t>{3, 2}));
    EXPECT_EQ(out[0].values(), (std::vector<double>{1, -9, 2, 4, -6, 5}));
    EXPECT_EQ(out[1].values(), (std::vector<double>{2, -18, -3, -8, -28, -13}));
}

TEST(OffsetsGateway, EmptyListsGiveEmptyOutputs) {
    struct Case {
        size_t m, n;
    } cases[] = {{0, 4}, {3, 0}, {0, 0}};
    for (const Case& c : cases) {
        // An m×2 list with m = 0 still has two columns and passes validation, unlike the 0×0 input
        // rejected below.
        const auto result = cached_module("pairwise_offsets").call(2, {Array::matrix(c.m, 2), Array::matrix(c.n, 2)});
        const auto& outputs = expect_success(result);
        ASSERT_EQ(outputs.size(), 2u);
        for (const Array& output : outputs) {
            EXPECT_EQ(output.class_id(), mxDOUBLE_CLASS);
            // Each output is m×n, so it is empty yet keeps its shape, for example 0×4 or 3×0.
            EXPECT_EQ(output.dims(), (std::vector<size_t>{c.m, c.n}));
        }
    }
}

TEST(OffsetsGateway, CountAndValidationErrors) {
    const Array p = Array::matrix(2, 2, {0, 1, 2, 3});
    const char* const dims_message = "Only 2D point coordinates are supported.";
    // The entry with one output and a 1×3 Q reports wrongOutputCount, so counts are checked before
    // shapes.
    expect_errors(
        cached_module("pairwise_offsets"),
        {
            {2, {p}, "pairwise_offsets:wrongInputCount", "Two input parameters required."},
            {2, {p, p, p}, "pairwise_offsets:wrongInputCount", "Two input parameters required."},
            {1, {p, Array::matrix(1, 3)}, "pairwise_offsets:wrongOutputCount", "Two output parameters required."},
            {0, {p, p}, "pairwise_offsets:wrongOutputCount", "Two output parameters required."},
            {1, {p, p}, "pairwise_offsets:wrongOutputCount", "Two output parameters required."},
            {3, {p, p}, "pairwise_offsets:wrongOutputCount", "Two output parameters required."},
            {2, {Array::matrix(2, 1), p}, "pairwise_offsets:not2D", dims_message},
            {2, {p, Array::matrix(2, 3)}, "pairwise_offsets:not2D", dims_message},
            {2, {Array::matrix(0, 0), p}, "pairwise_offsets:not2D", dims_message},
            {2,
             {Array::numeric(mxDOUBLE_CLASS, {2, 2, 2}), p},
             "pairwise_offsets:not2D",
             dims_message},  // reads as 2x4
            {2,
             {Array::numeric(mxSINGLE_CLASS, {3, 2}), p},
             "pairwise_offsets:notRealDouble",
             "Input 1 (P) must be a real double array, not single."},
            {2,
             {p, Array::numeric(mxINT32_CLASS, {1, 2})},
             "pairwise_offsets:notRealDouble",
             "Input 2 (Q) must be a real double array, not int32."},
            {2,
             {p, Array::complex_matrix(1, 2)},
             "pairwise_offsets:notRealDouble",
             "Input 2 (Q) must be a real double array, not complex double."},
            {2,
             {Array::numeric(mxLOGICAL_CLASS, {1, 2}), p},
             "pairwise_offsets:notRealDouble",
             "Input 1 (P) must be a real double array, not logical."},
            {2,
             {Array::cell(1, 2), p},
             "pairwise_offsets:notRealDouble",
             "Input 1 (P) must be a real double array, not cell."},
        });
}

TEST(OffsetsGateway, OutputsBeyondA32BitAddressSpaceAreRejected) {
    // Only a 32-bit host can reach the limit with small inputs. Here the 65536×2 list is 1 MiB,
    // while 65536×65536 = 2^32 elements would wrap a 32-bit size to 0.
    if (sizeof(void*) > 4) GTEST_SKIP() << "two 2^31-row lists would need 64 GiB of input here";
    // 65536 x 65536 doubles are 32 GiB per output: the size must not wrap.
    const Array p = Array::matrix(65536, 2);
    expect_error(cached_module("pairwise_offsets").call(2, {p, p}), "pairwise_offsets:tooLarge",
                 "The output of 65536x65536 elements exceeds this platform's 32-bit address space.");
}
