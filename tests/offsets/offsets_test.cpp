#include "volkit/offsets/offsets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "float_bits.hpp"
#include "offsets_levels.hpp"

using volkit::SimdLevel;

namespace {

// The run-time choice and every level this CPU supports.
std::vector<std::optional<SimdLevel>> levels() {
    std::vector<std::optional<SimdLevel>> all = {std::nullopt};
    for (SimdLevel level : volkit::supported_simd_levels()) all.push_back(level);
    return all;
}

const char* name_of(std::optional<SimdLevel> level) { return level ? volkit::simd_level_name(*level) : "dispatched"; }

// On the given level, or on the one chosen at run time when there is none.
void offsets(std::optional<SimdLevel> level, double* dx, double* dy, const double* p, const double* q, int32_t m,
             int32_t n) {
    if (level) {
        volkit::pairwise_offsets_on(*level, dx, dy, p, q, m, n);
    } else {
        calcDiffMatrix(dx, dy, p, q, m, n);
    }
}

// The offsets spelled out entry by entry.
void reference(const std::vector<double>& p, const std::vector<double>& q, size_t m, size_t n, std::vector<double>& dx,
               std::vector<double>& dy) {
    dx.assign(m * n, 0);
    dy.assign(m * n, 0);
    for (size_t j = 0; j < n; ++j) {
        for (size_t i = 0; i < m; ++i) {
            dx[i + j * m] = q[j] - p[i];
            dy[i + j * m] = q[j + n] - p[i + m];
        }
    }
}

std::vector<double> random_points(size_t count, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> coordinate(-1e3, 1e3);
    std::vector<double> points(2 * count);
    for (double& v : points) v = coordinate(rng);
    return points;
}

}  // namespace

TEST(OffsetsCore, SecondListMinusFirstInStorageOrder) {
    // P = [0 0; 10 20; -1 5], Q = [1 2; 4 -8]: rows follow P, columns Q.
    const std::vector<double> p = {0, 10, -1, 0, 20, 5};
    const std::vector<double> q = {1, 4, 2, -8};
    std::vector<double> dx(6, kNaN), dy(6, kNaN);
    calcDiffMatrix(dx.data(), dy.data(), p.data(), q.data(), 3, 2);
    EXPECT_EQ(dx, (std::vector<double>{1, -9, 2, 4, -6, 5}));
    EXPECT_EQ(dy, (std::vector<double>{2, -18, -3, -8, -28, -13}));
}

TEST(OffsetsCore, MatchesTheEntryByEntryDefinitionAtEveryShapeAndAlignment) {
    // Odd and even row counts shift each column's alignment; the large cases
    // take the streaming path, where columns of 1201 rows start at every
    // offset from a cache line and columns of 3 rows end before one.
    std::mt19937_64 rng(3);
    const size_t shapes[][2] = {{1, 1},    {2, 3},      {3, 5},      {7, 4},     {17, 9},
                                {1001, 3}, {1200, 700}, {1201, 701}, {3, 180000}};
    for (const auto& shape : shapes) {
        const size_t m = shape[0], n = shape[1];
        const std::vector<double> p = random_points(m, rng), q = random_points(n, rng);
        std::vector<double> expected_dx, expected_dy;
        reference(p, q, m, n, expected_dx, expected_dy);
        for (std::optional<SimdLevel> level : levels()) {
            SCOPED_TRACE(testing::Message() << m << "x" << n << " " << name_of(level));
            // DX starts off a 16-byte boundary; DY does too for odd m only, so
            // the outputs share their alignment or not.
            const size_t dy_offset = m % 2;
            std::vector<double> dx(m * n + 1, 42), dy(m * n + 1, 42);
            offsets(level, dx.data() + 1, dy.data() + dy_offset, p.data(), q.data(), static_cast<int32_t>(m),
                    static_cast<int32_t>(n));
            EXPECT_EQ(dx[0], 42);
            EXPECT_EQ(dy[dy_offset == 0 ? m * n : 0], 42);
            EXPECT_TRUE(std::equal(expected_dx.begin(), expected_dx.end(), dx.begin() + 1));
            EXPECT_TRUE(std::equal(expected_dy.begin(), expected_dy.end(), dy.begin() + dy_offset));
        }
    }
}

TEST(OffsetsCore, NonFiniteCoordinatesFollowIeeeSubtraction) {
    const std::vector<double> p = {kInf, -0.0, kNaN, 0.0, 1, 2};
    const std::vector<double> q = {kInf, 0.0};
    std::vector<double> dx(3), dy(3);
    calcDiffMatrix(dx.data(), dy.data(), p.data(), q.data(), 3, 1);
    EXPECT_EQ(bits_of(dx[0]), kQuietNaNBits<double>);  // inf - inf
    EXPECT_EQ(dx[1], kInf);                            // inf - (-0)
    EXPECT_EQ(bits_of(dx[2]), kQuietNaNBits<double>);  // NaN
    EXPECT_EQ(bits_of(dy[0]), bits_of(0.0));  // 0 - 0 is +0
    EXPECT_EQ(dy[1], -1);
    EXPECT_EQ(dy[2], -2);
}

TEST(OffsetsCore, EveryNaNIsTheQuietNaNOnEveryPath) {
    // NaNs of both signs with payloads and infinities of both signs, in lists
    // that take the scalar, vector and streaming paths.
    const double specials[] = {-kNaN, std::nan("0x5"), -std::nan("0x1234"), kInf, -kInf, 1.5};
    for (const auto& shape : {std::pair<int32_t, int32_t>{9, 3}, {1024, 520}}) {
        const auto [m, n] = shape;
        std::vector<double> p(2 * static_cast<size_t>(m)), q(2 * static_cast<size_t>(n));
        for (size_t i = 0; i < p.size(); ++i) p[i] = specials[i % 6];
        for (size_t j = 0; j < q.size(); ++j) q[j] = specials[(j * 5 + 1) % 6];
        for (std::optional<SimdLevel> level : levels()) {
            SCOPED_TRACE(name_of(level));
            std::vector<double> dx(static_cast<size_t>(m) * n), dy(dx.size());
            offsets(level, dx.data(), dy.data(), p.data(), q.data(), m, n);
            for (int32_t j = 0; j < n; ++j) {
                for (int32_t i = 0; i < m; ++i) {
                    const size_t at = i + static_cast<size_t>(j) * m;
                    ASSERT_TRUE(same_value(dx[at], q[j] - p[i])) << m << ": " << i << "," << j;
                    ASSERT_TRUE(same_value(dy[at], q[j + n] - p[i + m])) << m << ": " << i << "," << j;
                }
            }
        }
    }
}

TEST(OffsetsCore, EmptyListsWriteNothing) {
    double sentinel = 42;
    const int32_t shapes[][2] = {{0, 3}, {3, 0}, {-1, 2}};
    for (const auto& shape : shapes) calcDiffMatrix(&sentinel, &sentinel, nullptr, nullptr, shape[0], shape[1]);
    EXPECT_EQ(sentinel, 42);
}
