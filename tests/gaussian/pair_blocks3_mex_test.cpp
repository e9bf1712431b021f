/*
 * Drives the pair_blocks3 module through the cached embedded host. M×N inputs U, V, W and A give a
 * 3N×3N result, compared bit for bit with the reference on a worked example and on random samples.
 * Degenerate sizes must return zero-filled results read from U's size alone. One case per count
 * and validation check pins each identifier and message, including a size limit on N. A result too
 * large for a 32-bit address space is also refused on 32-bit builds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "float_bits.hpp"
#include "module_test.hpp"
#include "pair_blocks3_reference.hpp"

using volkit::Array;

namespace {

Array matrix_of(const std::vector<double>& x, int64_t m, int64_t n) {
    // The sizes come in as int64 from Samples and are narrowed to the size_t that Array::matrix
    // takes.
    return Array::matrix(static_cast<size_t>(m), static_cast<size_t>(n), x);
}

}  // namespace

TEST(PairBlocks3Gateway, WorkedExampleAndRandomDataMatchTheCore) {
    // Inputs are 1×2, so N = 2 and the result is 6×6. It is compared whole against kWorkedResult.
    const Samples example = worked_example();
    auto result = cached_module("pair_blocks3")
                      .call(1, {matrix_of(example.u, 1, 2), matrix_of(example.v, 1, 2), matrix_of(example.w, 1, 2),
                                matrix_of(example.a, 1, 2)});
    const auto& outputs = expect_success(result);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{6, 6}));
    EXPECT_EQ(outputs[0].values(), kWorkedResult);

    // The 36×36 dims require s.n = 12. A first_difference of -1 means no element differs from the
    // reference.
    const Samples s = random_samples(130, 12, 0.02, 3);
    result = cached_module("pair_blocks3")
                 .call(1, {matrix_of(s.u, s.m, s.n), matrix_of(s.v, s.m, s.n), matrix_of(s.w, s.m, s.n),
                           matrix_of(s.a, s.m, s.n)});
    const auto& random_outputs = expect_success(result);
    ASSERT_EQ(random_outputs.size(), 1u);
    EXPECT_EQ(random_outputs[0].dims(), (std::vector<size_t>{36, 36}));
    EXPECT_EQ(first_difference(random_outputs[0].values(), reference(s)), -1);
}

TEST(PairBlocks3Gateway, ZeroResultsWithoutReadingTheOtherInputs) {
    // N = 0, N = 1 and M = 0 read nothing but U's size: the other inputs may
    // be anything.
    const Array junk[] = {Array::cell(0, 0), Array::char_row("x"), Array::numeric(mxINT8_CLASS, {0, 0})};
    struct Case {
        Array u;
        size_t size;
    } cases[] = {
        {Array::matrix(5, 0), 0}, {Array::matrix(0, 0), 0}, {Array::matrix(4, 1), 3}, {Array::matrix(0, 3), 9}};
    for (const Case& c : cases) {
        const auto result = cached_module("pair_blocks3").call(1, {c.u, junk[0], junk[1], junk[2]});
        const auto& outputs = expect_success(result);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{c.size, c.size}));
        // Compared as bits, so a -0.0 would fail where == would pass.
        for (double x : outputs[0].values()) EXPECT_EQ(bits_of(x), 0u);
    }
}

TEST(PairBlocks3Gateway, CountAndValidationErrors) {
    // M = 2 and N = 3, so V, W and A need 6 elements, and a 2×2 holds only 4. As in the other
    // gateways, the input count is checked before the output count.
    const Array x = Array::matrix(2, 3);
    const Array short_x = Array::matrix(2, 2);
    // The column limit 357913941 gives 3N = 1073741823 = 2^30 − 1. The result then has fewer than
    // 2^60 elements and fewer than 2^63 bytes. 400000000 columns exceed it.
    expect_errors(cached_module("pair_blocks3"),
                  {
                      {1, {x, x, x}, "pair_blocks3:wrongInputCount", "Four input required."},
                      {0, {x, x, x, x, x}, "pair_blocks3:wrongInputCount", "Four input required."},
                      {0, {x, x, x, x}, "pair_blocks3:wrongOutputCount", "One output required."},
                      {2, {x, x, x, x}, "pair_blocks3:wrongOutputCount", "One output required."},
                      {1,
                       {Array::numeric(mxSINGLE_CLASS, {2, 3}), x, x, x},
                       "pair_blocks3:notRealDouble",
                       "Input 1 (U) must be a real double array, not single."},
                      {1,
                       {x, short_x, x, x},
                       "pair_blocks3:tooFewElements",
                       "Input 2 (V) must hold at least 6 elements, but holds 4."},
                      {1,
                       {x, x, Array::complex_matrix(2, 3), x},
                       "pair_blocks3:notRealDouble",
                       "Input 3 (W) must be a real double array, not complex double."},
                      {1,
                       {x, x, x, Array::numeric(mxINT32_CLASS, {2, 3})},
                       "pair_blocks3:notRealDouble",
                       "Input 4 (A) must be a real double array, not int32."},
                      {1,
                       {x, x, x, short_x},
                       "pair_blocks3:tooFewElements",
                       "Input 4 (A) must hold at least 6 elements, but holds 4."},
                      // An empty U of 400 million columns asks for a result whose byte
                      // count does not fit in 64 bits.
                      {1,
                       {Array::matrix(0, 400000000), x, x, x},
                       "pair_blocks3:tooLarge",
                       "Input 1 (U) has 400000000 columns; the 3N-by-3N result allows at most 357913941."},
                  });
}

TEST(PairBlocks3Gateway, ResultBeyondA32BitAddressSpaceIsRejected) {
    // 10000 columns give 3N = 30000 and 9×10^8 doubles, 7.2×10^9 bytes. That is beyond 4 GiB but
    // within a 64-bit space, so only 32-bit builds run this.
    if (sizeof(void*) > 4) GTEST_SKIP() << "a 30000x30000 result fits a 64-bit address space";
    const Array u = Array::matrix(0, 10000);
    expect_error(cached_module("pair_blocks3").call(1, {u, u, u, u}), "pair_blocks3:tooLarge",
                 "The output of 30000x30000 elements exceeds this platform's 32-bit address space.");
}
