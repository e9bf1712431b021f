// gauss3_eval_approx_rows against a plain scalar version of the same steps.
// Built twice: optimised, and at -O0, so every path gives the reference's
// bits at both ends of the optimisation range.
#include "volkit/gaussian/gauss3_approx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "exactness.hpp"
#include "fast_exp_reference.hpp"
#include "simd_variants.hpp"
#include "volkit/gaussian/gauss3.hpp"

using namespace volkit;

namespace {

void reference_rows(const double* x, const double* y, const double* z, const double* c, double sxy, double sz,
                    int32_t m, double* out) {
    for (int32_t i = 0; i < m; ++i) {
        const double e = gauss3_exponent(x[i], y[i], z[i], c[0], c[1], c[2], sxy, sz);
        out[i] = reference_fast_exp(static_cast<float>(e));
    }
}

}  // namespace

TEST(Gauss3Approx, WorkedValues) {
    const double origin[3] = {0, 0, 0};
    const double unit = 1, two = 2;
    struct Case {
        double x, y, z;
        double expected;
    } cases[] = {
        {1, 0, 2, 0.36823898553848267},      // exponent argument -1: pattern 0x3EBC89D2
        {0, 0, 0, 1.001724720001220703125},  // the centre: C0 itself, not 1
        {0, 0, 26.5, 0.0},                   // argument -87.78, below the valid range
        {14, 0, 0, 0.0},                     // 14 widths out: 0, not a garbage pattern
        {std::numeric_limits<double>::infinity(), 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        double out = -1;
        gauss3_eval_approx_rows(&c.x, &c.y, &c.z, origin, &unit, &two, 1, &out);
        EXPECT_EQ(bits_of(out), bits_of(c.expected));
    }
}

TEST(Gauss3Approx, NaNStaysInItsSampleAndZeroWidthsFollowIEEE) {
    const double c[3] = {0, 0, 0};
    const double x[4] = {0, 1, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {1, 0, 0, 3};
    const double zero = 0, one = 1;
    double lateral_zero[4], axial_zero[4];
    gauss3_eval_approx_rows(x, y, z, c, &zero, &one, 4, lateral_zero);
    gauss3_eval_approx_rows(x, y, z, c, &one, &zero, 4, axial_zero);
    EXPECT_EQ(bits_of(lateral_zero[0]), kQuietNaNBits<double>);  // 0/0 laterally
    EXPECT_EQ(lateral_zero[1], 0.0);           // 1/0: argument -inf
    EXPECT_EQ(bits_of(axial_zero[2]), kQuietNaNBits<double>);   // 0/0 axially
    EXPECT_EQ(axial_zero[3], 0.0);

    // Seventeen samples reach the vector loop of every path; the NaN stays in
    // its own sample.
    std::vector<double> xs(17, 0.5), ys(17, -0.25), zs(17, 1.0), out(17);
    xs[9] = std::nan("");
    gauss3_eval_approx_rows(xs.data(), ys.data(), zs.data(), c, &one, &one, 17, out.data());
    for (int i = 0; i < 17; ++i) {
        if (i == 9) {
            EXPECT_EQ(bits_of(out[i]), kQuietNaNBits<double>);
        } else {
            EXPECT_EQ(out[i], reference_fast_exp(static_cast<float>((0.25 + 0.0625 + 1.0) * -0.5)));
        }
    }
}

TEST(Gauss3Approx, EveryPathMatchesTheReferenceOnMixedInputs) {
    ValueMix coordinate(11, 15.0, 25);
    ValueMix width(12, 4.0, 8);
    std::uniform_int_distribution<int32_t> count(0, 70);
    std::vector<SimdLevel> paths = supported_simd_levels();
    for (int trial = 0; trial < 400; ++trial) {
        // Trial 1 is a large output, 8 MiB.
        const int32_t m = trial == 0 ? 100003 : trial == 1 ? (1 << 20) + 7 : count(coordinate.rng());
        std::vector<double> x(m), y(m), z(m), expected(m);
        for (int32_t i = 0; i < m; ++i) x[i] = coordinate(), y[i] = coordinate(), z[i] = coordinate();
        const double c[3] = {coordinate(), coordinate(), coordinate()};
        const double sxy = width(), sz = width();
        reference_rows(x.data(), y.data(), z.data(), c, sxy, sz, m, expected.data());
        for (int p = -1; p < static_cast<int>(paths.size()); ++p) {
            SCOPED_TRACE(testing::Message()
                         << "trial " << trial << ", " << (p < 0 ? "dispatched" : simd_level_name(paths[p])));
            // One slot on either side shows that nothing more is written; odd
            // trials write to an output that is 8 but not 16-byte aligned.
            std::vector<double> slots(static_cast<size_t>(m) + 2, -7.0);
            double* out = slots.data() + trial % 2;
            if (p < 0) {
                gauss3_eval_approx_rows(x.data(), y.data(), z.data(), c, &sxy, &sz, m, out);
            } else {
                gauss3_eval_approx_rows_on(paths[p], x.data(), y.data(), z.data(), c, &sxy, &sz, m, out);
            }
            for (int32_t i = 0; i < m; ++i) ASSERT_TRUE(same_value(out[i], expected[i])) << "sample " << i;
            ASSERT_EQ(out[m], -7.0);
            if (trial % 2) {
                ASSERT_EQ(slots[0], -7.0);
            }
        }
    }
}

TEST(Gauss3Approx, EveryPathMatchesTheReferenceNearFloatMidpoints) {
    // Exponent arguments within a few dozen double ulps of a midpoint between
    // two floats, where a product by a reciprocal in place of a quotient can
    // round to the other float. Half from x alone, half from x and z.
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<float> argument(-80.0f, -1e-3f);
    std::uniform_int_distribution<int> offset(-48, 48);
    const double c[3] = {0, 0, 0};
    const double sxy = 1.7, sz = 2.9;
    const int32_t m = 40000;
    std::vector<double> x(m), y(m, 0.0), z(m, 0.0), expected(m), out(m);
    for (int32_t i = 0; i < m; ++i) {
        const float low = argument(rng);
        const double midpoint = (static_cast<double>(low) + std::nextafter(low, 0.0f)) / 2;
        const double target = midpoint + offset(rng) * (std::nextafter(midpoint, 0.0) - midpoint);
        if (i % 2) {
            x[i] = std::sqrt(-2 * target * sxy * sxy);
        } else {
            x[i] = std::sqrt(-target * sxy * sxy);
            z[i] = std::sqrt(-target * sz * sz);
        }
    }
    reference_rows(x.data(), y.data(), z.data(), c, sxy, sz, m, expected.data());
    for (SimdLevel path : supported_simd_levels()) {
        SCOPED_TRACE(simd_level_name(path));
        gauss3_eval_approx_rows_on(path, x.data(), y.data(), z.data(), c, &sxy, &sz, m, out.data());
        for (int32_t i = 0; i < m; ++i) ASSERT_TRUE(same_value(out[i], expected[i])) << "sample " << i;
    }
}

TEST(Gauss3Approx, NothingIsReadOrWrittenWithoutSamples) {
    double out = 42;
    for (SimdLevel path : supported_simd_levels()) {
        gauss3_eval_approx_rows_on(path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out);
        gauss3_eval_approx_rows_on(path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -5, &out);
    }
    gauss3_eval_approx_rows(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out);
    EXPECT_EQ(out, 42);
}
