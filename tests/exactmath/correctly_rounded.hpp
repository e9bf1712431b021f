// The checks the tests of the correctly rounded functions share: every path
// of a function against MPFR, and stored results.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ios>
#include <vector>

#include "exact_functions.hpp"
#include "float_bits.hpp"
#include "ziv_block.hpp"

// MPFR takes the exponent range of doubles in every test.
class CorrectlyRounded : public testing::Test {
protected:
    void SetUp() override { mpfr_reference::use_double_range(); }
};

// The result of every path against MPFR: the scalar function, the accurate
// path alone (for every 64th argument and every one the fast path leaves)
// and the block on every instruction set.
inline void expect_correctly_rounded(const ExactFunction& f, const std::vector<double>& arguments) {
    std::vector<double> block(arguments.size());
    std::vector<std::vector<double>> per_level;
    for (volkit::SimdLevel level : volkit::supported_simd_levels()) {
        f.block(level, arguments.data(), block.data(), static_cast<int32_t>(block.size()));
        per_level.push_back(block);
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const double x = arguments[i];
        const uint64_t want = bits_of(mpfr_reference::rounded(f.reference, x));
        ASSERT_EQ(bits_of(f.scalar(x)), want) << f.name << ", x=" << std::hexfloat << x;
        for (const auto& results : per_level) {
            ASSERT_EQ(bits_of(results[i]), want) << f.name << " block, x=" << std::hexfloat << x;
        }
        if (i % 64 == 0 || !f.fast_path_settles(x)) {
            ASSERT_EQ(bits_of(f.accurate(x)), want) << f.name << " accurate path, x=" << std::hexfloat << x;
        }
    }
}

// Arguments with their stored results (bits): the scalar function and the
// accurate path give them, and every path agrees with MPFR.
struct StoredResult {
    double x;
    uint64_t result;
};

inline void expect_stored_results(const ExactFunction& f, const std::vector<StoredResult>& cases) {
    std::vector<double> arguments;
    for (const auto& c : cases) {
        EXPECT_EQ(bits_of(f.scalar(c.x)), c.result) << f.name << ", x=" << std::hexfloat << c.x;
        EXPECT_EQ(bits_of(f.accurate(c.x)), c.result) << f.name << " accurate path, x=" << std::hexfloat << c.x;
        arguments.push_back(c.x);
    }
    expect_correctly_rounded(f, arguments);
}

// Runs of consecutive doubles, one chunk of the block loop each, from half a
// chunk below each centre on, against MPFR: a run inside one table row has
// the row read once for the whole chunk, one across a join of the rows has
// it read lane by lane, and a hard case inside a run takes the accurate path
// from either.
inline void expect_runs_correctly_rounded(const ExactFunction& f, const std::vector<double>& centres) {
    std::vector<double> arguments;
    for (double centre : centres) {
        double x = centre;
        for (int32_t step = 0; step < volkit::kZivChunk / 2; ++step) x = std::nextafter(x, -INFINITY);
        for (int32_t step = 0; step < volkit::kZivChunk; ++step, x = std::nextafter(x, INFINITY)) {
            arguments.push_back(x);
        }
    }
    expect_correctly_rounded(f, arguments);
}
