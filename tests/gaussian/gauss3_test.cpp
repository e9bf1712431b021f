/*
 * Tests gauss3_eval_rows and gauss3_exponent in four ways. Worked values are compared bit for bit,
 * including zero and negative widths, NaN and infinite inputs, underflow to 0 and a subnormal
 * result. A volatile step-by-step recomputation fixes the exponent's order of operations. Each
 * supported SIMD level is checked against exact_exp of the scalar exponent, sample by sample, over
 * lengths chosen around vector widths and the 512-sample block. Zero and negative counts with null
 * pointers must leave the output untouched.
 */
#include "exact_exp.hpp"
#include "volkit/gaussian/gauss3.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "float_bits.hpp"
#include "simd_variants.hpp"

using namespace volkit;


namespace {

// A centre and two widths, held so their addresses can be passed as the rows function's pointer
// arguments.
struct Model {
    double c[3];
    double sxy;
    double sz;
};

double eval_one(double x, double y, double z, const Model& g) {
    // Preset to -1 so a sample the function failed to write would not match.
    double out = -1;
    gauss3_eval_rows(&x, &y, &z, g.c, &g.sxy, &g.sz, 1, &out);
    return out;
}

}  // namespace

TEST(Gauss3Core, WorkedValues) {
    const Model unit{{0, 0, 0}, 1, 2};
    const Model lateral_zero{{0, 0, 0}, 0, 1};
    const Model axial_zero{{0, 0, 0}, 1, 0};
    struct Case {
        double x, y, z;
        Model g;
        double expected;
    } cases[] = {
        {1, 0, 2, unit, 0.36787944117144233},
        {5, -3, 7, {{5, -3, 7}, 0.5, 3}, 1.0},           // at the centre
        {1, 1, 2, {{0, 0, 0}, -1, -2}, 0x1.c8f87724b5c1dp-3},  // e^-1.5 (MPFR); widths enter as squares
        {0, 0, 1, lateral_zero, kNaN},                   // 0/0 laterally
        {1, 0, 0, lateral_zero, 0.0},
        {0, 0, 0, axial_zero, kNaN},
        {0, 0, 3, axial_zero, 0.0},
        {kNaN, 0, 0, unit, kNaN},
        {0, 0, 0, {{kNaN, 0, 0}, 1, 1}, kNaN},
        {40, 0, 0, unit, 0.0},               // exponent −800 underflows to 0
        {38, 0, 0, unit, 0x0.000014bcd6996p-1022},  // e^-722 (MPFR), a subnormal result
        {kInf, 0, 0, unit, 0.0},
    };
    // One sample per call. The negative-width case shows widths enter squared, since (-1)² and
    // (-2)² give the same e^-1.5 as positive widths.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        const double value = eval_one(c.x, c.y, c.z, c.g);
        EXPECT_EQ(bits_of(value), bits_of(c.expected));  // NaN: always the quiet NaN 0x7FF8000000000000
    }
}

TEST(Gauss3Core, ExponentKeepsTheDefinedOrderOfOperations) {
    // Spelled out step by step; volatile keeps each rounding separate here.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coordinate(-20, 20), width(0.1, 5);
    for (int i = 0; i < 10000; ++i) {
        const double x = coordinate(rng), y = coordinate(rng), z = coordinate(rng);
        const double cx = coordinate(rng), cy = coordinate(rng), cz = coordinate(rng);
        const double sxy = width(rng), sz = width(rng);
        // The lateral squares are summed before division, each part is divided by its own squared
        // width, and only then are they added and scaled. A reordering, or a multiply by a
        // reciprocal, can change the last bit.
        volatile double dx = x - cx, dy = y - cy, dz = z - cz;
        volatile double dx2 = dx * dx, dy2 = dy * dy, dz2 = dz * dz;
        volatile double r = dx2 + dy2;
        volatile double sxy2 = sxy * sxy, sz2 = sz * sz;
        volatile double a = r / sxy2, b = dz2 / sz2;
        volatile double sum = a + b;
        const double expected = sum * -0.5;
        ASSERT_EQ(bits_of(gauss3_exponent(x, y, z, cx, cy, cz, sxy, sz)), bits_of(expected));
    }
}

TEST(Gauss3Core, EveryLevelGivesTheBitsOfOneSampleAtATime) {
    // Lengths around the vector widths and the 512-sample block, with a
    // share of NaN and infinite coordinates.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> coordinate(-30, 30), width(0.2, 6), share(0, 1);
    // p below 0.01 gives NaN, 0.01 up to 0.02 gives -inf, and the rest are uniform in [-30, 30].
    const auto value = [&] {
        const double p = share(rng);
        return p < 0.01 ? kNaN : p < 0.02 ? -kInf : coordinate(rng);
    };
    // 1, 3 and 7 stay below or inside one vector, 8 and 17 straddle vector widths, 511/512/513
    // straddle the 512-sample block, and 1100 spans more than two blocks.
    for (int32_t m : {1, 3, 7, 8, 17, 511, 512, 513, 1100}) {
        std::vector<double> x(m), y(m), z(m);
        for (int32_t i = 0; i < m; ++i) x[i] = value(), y[i] = value(), z[i] = value();
        const double c[3] = {coordinate(rng), coordinate(rng), coordinate(rng)};
        const double sxy = width(rng), sz = width(rng);
        for (SimdLevel level : supported_simd_levels()) {
            SCOPED_TRACE(testing::Message() << "m=" << m << " " << simd_level_name(level));
            // One extra slot preset to -7 catches a write past sample m-1.
            std::vector<double> out(static_cast<size_t>(m) + 1, -7.0);
            gauss3_eval_rows_on(level, x.data(), y.data(), z.data(), c, &sxy, &sz, m, out.data());
            for (int32_t i = 0; i < m; ++i) {
                // The expected value is exact_exp of the scalar exponent, so every level must give
                // those bits whatever its vector width.
                const double expected =
                    volkit::exact_exp(gauss3_exponent(x[i], y[i], z[i], c[0], c[1], c[2], sxy, sz));
                ASSERT_EQ(bits_of(out[i]), bits_of(expected)) << "sample " << i;
            }
            ASSERT_EQ(out[m], -7.0);  // nothing written past the end
        }
    }
}

TEST(Gauss3Core, NothingIsReadOrWrittenWithoutSamples) {
    double out = 42;
    gauss3_eval_rows(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out);
    // A negative count is treated like zero: no pointer is read and out stays 42.
    gauss3_eval_rows(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -3, &out);
    for (SimdLevel level : supported_simd_levels()) {
        gauss3_eval_rows_on(level, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out);
    }
    EXPECT_EQ(out, 42);
}
