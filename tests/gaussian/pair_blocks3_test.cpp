/*
 * Checks pair_blocks3_fill and pair_blocks3_fill_on against the plain loop and the worked result
 * from pair_blocks3_reference.hpp. Each input runs once through the run-time dispatch and once on
 * each SIMD level the CPU reports. fill gives each run a fresh, zeroed 3N-by-3N column-major
 * output, levels lists the runs with the dispatched one first, and name_of labels each run in the
 * trace. The tests also pin symmetry and zero diagonal blocks, how a NaN or a zero weight spreads,
 * and that sizes with no pairs touch no memory.
 */
#include "volkit/gaussian/pair_blocks3.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "float_bits.hpp"
#include "pair_blocks3_reference.hpp"
#include "simd_variants.hpp"

using namespace volkit;

namespace {

// On the given level, or on the one chosen at run time when there is none.
std::vector<double> fill(const Samples& s, std::optional<SimdLevel> level = std::nullopt) {
    std::vector<double> k(static_cast<size_t>(9 * s.n * s.n), 0.0);
    if (level) {
        pair_blocks3_fill_on(*level, s.u.data(), s.v.data(), s.w.data(), s.a.data(), s.m, s.n, k.data());
    } else {
        pair_blocks3_fill(s.u.data(), s.v.data(), s.w.data(), s.a.data(), s.m, s.n, k.data());
    }
    return k;
}

// The run-time choice and every level this CPU supports.
std::vector<std::optional<SimdLevel>> levels() {
    // The dispatched run comes first, then one entry per supported level, so even a CPU with no
    // extra levels still gets the dispatched run.
    std::vector<std::optional<SimdLevel>> all = {std::nullopt};
    for (SimdLevel level : supported_simd_levels()) all.push_back(level);
    return all;
}

const char* name_of(std::optional<SimdLevel> level) { return level ? simd_level_name(*level) : "dispatched"; }

}  // namespace

TEST(PairBlocks3Core, WorkedExampleOnEveryInstructionSet) {
    for (std::optional<SimdLevel> level : levels()) {
        SCOPED_TRACE(name_of(level));
        // With a = 1 at both components, doubled = 1 + 1 = 2 and t = 1 * 2 = 2, so entry (r, 3 +
        // c) is k_00[r] * 2 * k_01[c]: row 0, column 3 is 1 * 2 * 4 = 8, and row 2, column 5 is 3
        // * 2 * 6 = 36.
        EXPECT_EQ(fill(worked_example(), level), kWorkedResult);
    }
}

TEST(PairBlocks3Core, MatchesTheScalarLoopBitForBit) {
    // Sizes around the vector widths (2, 4, 8), the tile of two components
    // and the 512-sample block, with and without awkward values.
    struct Case {
        int64_t m, n;
        double special_share;
    } cases[] = {{1, 2, 0},    {3, 3, 0.3},     {7, 5, 0.1},     {2, 9, 0.5},       {40, 17, 0.05}, {511, 8, 0.02},
                 {512, 10, 0}, {513, 19, 0.01}, {600, 26, 0.01}, {1100, 35, 0.002}, {90, 70, 0}};
    // Each case draws from its own seed, so the cases differ, yet every run repeats the same data.
    uint64_t seed = 1;
    for (const Case& c : cases) {
        const Samples s = random_samples(c.m, c.n, c.special_share, seed++);
        const std::vector<double> expected = reference(s);
        for (std::optional<SimdLevel> level : levels()) {
            SCOPED_TRACE(testing::Message() << "M=" << c.m << " N=" << c.n << " " << name_of(level));
            const std::vector<double> k = fill(s, level);
            // The output is column-major with leading dimension 3N, so entry e sits at row e % 3N
            // and column e / 3N; gtest builds the streamed message only when the expectation
            // fails.
            const int64_t at = first_difference(k, expected);
            EXPECT_EQ(at, -1) << "row " << at % (3 * c.n) << ", column " << at / (3 * c.n) << ": " << k[at]
                              << " instead of " << expected[at];
        }
    }
}

TEST(PairBlocks3Core, SymmetricBitForBitWithZeroDiagonalBlocks) {
    const Samples s = random_samples(300, 23, 0.05, 99);
    const std::vector<double> k = fill(s);
    const int64_t ld = 3 * s.n;
    for (int64_t row = 0; row < ld; ++row) {
        for (int64_t col = 0; col < ld; ++col) {
            const double x = k[row + col * ld];
            // Both indices in the same group of three means a diagonal block, and its entries must
            // be +0 exactly, because bits_of(-0.0) is not zero.
            if (row / 3 == col / 3) {
                ASSERT_EQ(bits_of(x), 0u) << row << "," << col;
            } else {
                ASSERT_EQ(bits_of(x), bits_of(k[col + row * ld])) << row << "," << col;
            }
        }
    }
}

TEST(PairBlocks3Core, NaNFillsTheRowAndColumnOfItsComponent) {
    // One NaN in input `which` at (sample 1, component 2) of finite data:
    // U, V, W poison row and column 3*2 + which; A poisons the whole block
    // row and column 2. The diagonal blocks stay zero.
    const int64_t m = 4, n = 5, ld = 3 * n, j = 2;
    for (int which = 0; which < 4; ++which) {
        Samples s = random_samples(m, n, 0, 5);
        // The input is column-major M-by-N, so index 1 + j * m is sample 1 of component 2; seed 5
        // keeps the rest of the data the same for all four inputs.
        s.input(which)[1 + j * m] = kNaN;
        const std::vector<double> k = fill(s);
        for (int64_t row = 0; row < ld; ++row) {
            for (int64_t col = 0; col < ld; ++col) {
                const double x = k[row + col * ld];
                const bool diagonal = row / 3 == col / 3;
                // U, V or W enter only one factor of each term, kj[which] or kk[which], so they
                // reach one row or one column. A enters doubled or t, which scales every term
                // pairing component j.
                const bool hit =
                    which == 3 ? (row / 3 == j || col / 3 == j) : (row == 3 * j + which || col == 3 * j + which);
                SCOPED_TRACE(testing::Message() << "input " << which << " at " << row << "," << col);
                if (diagonal) {
                    ASSERT_EQ(bits_of(x), 0u);
                } else {
                    ASSERT_EQ(std::isnan(x), hit);
                    if (hit) {
                        // Being NaN is not enough: the value must carry exactly the kQuietNaNBits
                        // pattern.
                        ASSERT_EQ(bits_of(x), kQuietNaNBits<double>);
                    }
                }
            }
        }
    }
}

TEST(PairBlocks3Core, ZeroValueColumnGivesZeroBlockRowAndColumn) {
    Samples s = random_samples(50, 6, 0, 11);
    // Component 4's weight is zero in every sample, so doubled or t is zero in each of its terms,
    // and with finite inputs those terms stay zero; EXPECT_EQ accepts either signed zero.
    for (int64_t i = 0; i < s.m; ++i) s.a[i + 4 * s.m] = 0.0;
    const std::vector<double> k = fill(s);
    const int64_t ld = 3 * s.n;
    for (int64_t row = 0; row < ld; ++row) {
        for (int64_t col = 0; col < ld; ++col) {
            const double x = k[row + col * ld];
            if (row / 3 == 4 || col / 3 == 4) {
                EXPECT_EQ(x, 0.0);
            } else if (row / 3 != col / 3) {
                EXPECT_NE(x, 0.0);
            }
        }
    }
}

TEST(PairBlocks3Core, WithoutPairsOrSamplesNothingIsReadOrWritten) {
    // The output sentinel shows that nothing is written; null inputs that
    // nothing is read.
    std::vector<double> k(9 * 4 * 4, 42.0);
    // M of 0 or below, or N of 1 or below, leaves no pair j < c2 to form, so the null inputs must
    // never be dereferenced and the 42.0 sentinel must survive.
    pair_blocks3_fill(nullptr, nullptr, nullptr, nullptr, 0, 4, k.data());
    pair_blocks3_fill(nullptr, nullptr, nullptr, nullptr, -1, 4, k.data());
    pair_blocks3_fill(nullptr, nullptr, nullptr, nullptr, 10, 1, k.data());
    pair_blocks3_fill(nullptr, nullptr, nullptr, nullptr, 10, 0, k.data());
    pair_blocks3_fill(nullptr, nullptr, nullptr, nullptr, 10, -2, k.data());
    for (double x : k) ASSERT_EQ(x, 42.0);
}
