#include "adtest_internal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "exact_erf.hpp"
#include "exact_log.hpp"
#include "float_bits.hpp"
#include "omp_threads.hpp"
#include "samples.hpp"

using namespace volkit;

namespace {

const char* const kCaseMessage = "'adCase' must be an integer between 0 and 4.";
const char* const kAlphaMessage = "Admissible 'alpha' values: 0.25,  0.15,  0.10,  0.05,  0.025, 0.01, 0.005";

double statistic(const std::vector<double>& x, double mean, double sd, int32_t ad_case) {
    return adtest_statistic(x.data(), static_cast<int32_t>(x.size()), mean, sd, ad_case);
}

// The message of the std::invalid_argument that call() throws, or "" if none.
template <class Call>
std::string invalid_argument_of(Call call) {
    try {
        call();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(AdtestCore, StatisticMatchesAnIndependentEvaluation) {
    // References from tests/normality/reference_values.py: mpmath at 60
    // digits, and scipy.stats.anderson for the estimated mean and deviation.
    const std::vector<double> mod101 = modular_sample(101, 37, 101, 50, 16.0);
    const std::vector<double> mod500 = modular_sample(500, 7919, 1013, 506, 128.0);
    const std::vector<double> normal = normal_sample();
    struct Case {
        const char* name;
        std::vector<double> x;
        double mean, sd;
        int32_t ad_case;
        double reference;
    } cases[] = {
        {"mod101", mod101, 0.3, 1.7, 0, 3.2487006672072625615},
        {"mod101", mod101, 0.3, 1.7, 3, 3.2735412369594600401},
        {"mod500", mod500, -0.25, 2.5, 4, 6.5442592838776026965},
        {"normal", normal, 10.0, 2.0, 0, 1.643123258986648834},
        {"normal", normal, 9.0, 2.5, 3, 2.1563352477376322301},
        {"normal", normal, 9.0, 2.5, 4, 2.1454363255174849084},
        {"normal, scipy.stats.anderson", normal, 9.492067233545287, 1.7485574066426108, 0, 0.3141183473067386},
        {"single value", {0.5}, 0.0, 1.0, 0, 0.54485817688227500195},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", case " << c.ad_case);
        EXPECT_NEAR(statistic(c.x, c.mean, c.sd, c.ad_case), c.reference, 1e-12 * c.reference);
    }
}

TEST(AdtestCore, StatisticIsTheSameBitsOnEveryPlatform) {
    // erf and log are correctly rounded, so these are the bits of the core's
    // order of operations wherever it runs, and anyone can reproduce them:
    // `reference_values.py doubles` does, from mpmath, for these and the
    // samples below.
    const std::vector<double> mod101 = modular_sample(101, 37, 101, 50, 16.0);
    const std::vector<double> mod500 = modular_sample(500, 7919, 1013, 506, 128.0);
    const std::vector<double> normal = normal_sample();
    const struct {
        const std::vector<double>& x;
        double mean, sd;
        int32_t ad_case;
        uint64_t bits;
    } cases[] = {
        {mod101, 0.3, 1.7, 0, 0x4009fd56c6813060}, {mod101, 0.3, 1.7, 3, 0x400a30366356c95a},
        {mod500, -0.25, 2.5, 4, 0x401a2d524e433329}, {normal, 10.0, 2.0, 0, 0x3ffa4a3b9d4a5020},
        {normal, 9.0, 2.5, 3, 0x4001402cb1c1f62b},   {normal, 9.0, 2.5, 4, 0x400129da852dfbf0},
    };
    for (const auto& c : cases) EXPECT_EQ(bits_of(statistic(c.x, c.mean, c.sd, c.ad_case)), c.bits);
}

TEST(AdtestCore, StatisticKeepsTheDefinedOrderOfOperations) {
    // Bits stored once from the core. S/n cancels against -n, so another
    // order of the sum's additions, of the final formula, of weight and logs
    // within a term (n = 64) or of the case 4 factor (n = 64) moves the last
    // bits. `reference_values.py bits` confirms each value against mpmath at
    // 60 digits: the stored bits lie 385 to 386 ulps above (n = 2001), 56 to
    // 58 below (n = 1000) and 40 to 41 above (n = 64) the double nearest to
    // it, the rounding errors of the defined order.
    const std::vector<double> mod2001 = modular_sample(2001, 7919, 2003, 1001, 256.0);
    const std::vector<double> mod1000 = modular_sample(1000, 613, 1009, 500, 128.0);
    const std::vector<double> mod64 = modular_sample(64, 7, 67, 33, 16.0);
    const struct {
        const std::vector<double>& x;
        double mean, sd;
        int32_t ad_case;
        uint64_t bits;
        double reference;
    } cases[] = {
        {mod2001, 0.1, 2.2, 0, 0x403c0c4974445140, 28.047995821645364788},
        {mod2001, 0.1, 2.2, 3, 0x403c0efb733da4b2, 28.058524324939927648},
        {mod2001, 0.1, 2.2, 4, 0x403c0e709fe6fee8, 28.056406015295033563},
        {mod1000, -0.75, 1.5, 0, 0x406d03cadf177860, 232.11851458152959696},
        {mod1000, -0.75, 1.5, 3, 0x406d09614938356f, 232.2931257341235526},
        {mod1000, -0.75, 1.5, 4, 0x406d083fc7c6a3b6, 232.25778569027851471},
        {mod64, 0.125, 1.0, 0, 0x400b8197fc00d7a0, 3.4382781684643608593},
        {mod64, 0.125, 1.0, 3, 0x400bd7fafd544a45, 3.4804591933582412629},
        {mod64, 0.125, 1.0, 4, 0x400bc39bcf2a733e, 3.4705120262937142424},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.x.size() << ", case " << c.ad_case);
        const double A = statistic(c.x, c.mean, c.sd, c.ad_case);
        EXPECT_EQ(bits_of(A), c.bits);
        EXPECT_NEAR(A, c.reference, 1e-12 * c.reference);
    }
}

// Large samples have their terms formed on several threads and added in one
// fixed order afterwards: the bits are those of the plain loop over i, on
// one thread, on two, and on many more threads than the machine has
// processors. The sizes are odd and even, at and above the size from which
// threads are used, and their halves are no multiples of the term blocks.
TEST(AdtestCore, StatisticIsTheSameBitsOnAnyNumberOfThreads) {
    // The statistic by its definition, one term after the other.
    auto plain = [](const std::vector<double>& x, double mean, double sd) {
        const size_t n = x.size();
        const double scale = sd * 1.4142135623730951;
        std::vector<double> F(n);
        for (size_t i = 0; i < n; ++i) F[i] = (exact_erf((x[i] - mean) / scale) + 1.0) * 0.5;
        double S = 0.0;
        for (size_t i = 0; i < n; ++i) {
            S += static_cast<double>(2 * i + 1) * (exact_log(F[i]) + exact_log(1.0 - F[n - 1 - i]));
        }
        const double count = static_cast<double>(n);
        return -count - S / count;
    };
    const int many = std::max(64, 2 * static_cast<int>(std::thread::hardware_concurrency()) + 1);
    for (int64_t n : {65535, 65536, 65537, 100003, 300002}) {
        SCOPED_TRACE(testing::Message() << "n = " << n);
        const std::vector<double> x = modular_sample(n, 7919, 100003, 50001, 8192.0);
        const uint64_t expected = bits_of(plain(x, 0.03, 1.1));
        for (int threads : {1, 2, many}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            use_threads(threads);
            const double A = statistic(x, 0.03, 1.1, 0);
            use_all_processors();
            EXPECT_EQ(bits_of(A), expected);
        }
    }
}

TEST(AdtestCore, NumericalEdgeCases) {
    const double one = statistic({0.5}, 0.0, 1.0, 0);
    struct Case {
        const char* name;
        std::vector<double> x;
        double mean, sd;
        int32_t ad_case;
        double statistic;  // NaN: expect the toolkit's one NaN, whatever NaN the arithmetic made
        bool decision;     // at alpha 0.05
    } cases[] = {
        {"empty sample", {}, 0.0, 1.0, 0, kNaN, false},
        {"empty sample, case 3", {}, 0.0, 1.0, 3, kNaN, false},
        {"n = 1, case 3 factor 4", {0.5}, 0.0, 1.0, 3, one * 4.0, true},
        {"n = 1, case 4 factor 1.6", {0.5}, 0.0, 1.0, 4, one * (0.6 + 1.0), false},
        {"far upper tail", {-1.0, 0.0, 40.0}, 0.0, 1.0, 0, kInf, true},
        {"far lower tail", {-40.0, 0.0, 1.0}, 0.0, 1.0, 4, kInf, true},
        {"sd 0, values off the mean", {1.0, 2.0}, 1.5, 0.0, 0, kInf, true},
        {"sd 0, a value at the mean", {1.0, 1.5, 2.0}, 1.5, 0.0, 0, kNaN, false},
        {"NaN in the sample", {-1.0, kNaN, 1.0}, 0.0, 1.0, 0, kNaN, false},
        {"negative NaN in the sample", {-1.0, -kNaN, 1.0}, 0.0, 1.0, 3, kNaN, false},
        {"infinite value", {0.0, kInf}, 0.0, 1.0, 0, kInf, true},
        {"NaN mean", {0.0, 1.0}, kNaN, 1.0, 0, kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = static_cast<int32_t>(c.x.size());
        const double A = adtest_statistic(c.x.data(), n, c.mean, c.sd, c.ad_case);
        // Bit for bit, NaN sign included: 0/0 of the empty sample is negative on x86 and positive elsewhere.
        EXPECT_TRUE(same_value(A, c.statistic)) << std::hex << bits_of(A);
        EXPECT_EQ(adtest_sorted_data(c.x.data(), n, c.mean, c.sd, 0.05, c.ad_case), c.decision);
        EXPECT_EQ(adtest(c.x.data(), n, c.mean, c.sd, 0.05, c.ad_case), c.decision);
    }
}

TEST(AdtestCore, DecisionsFollowTheCriticalValueTable) {
    // One row per case, one character per level in alphaVec order.
    const std::vector<double> x = normal_sample();
    const char* const expected[5] = {"1100000", "1111110", "1100000", "1111111", "1111100"};
    for (int32_t ad_case = 0; ad_case < 5; ++ad_case) {
        std::string row;
        for (double alpha : {0.25, 0.15, 0.10, 0.05, 0.025, 0.01, 0.005}) {
            row += adtest_sorted_data(x.data(), 40, 10.0, 2.0, alpha, ad_case) ? '1' : '0';
        }
        EXPECT_EQ(row, expected[ad_case]) << "case " << ad_case;
    }
    // Levels within 1e-10 of a table entry select it.
    EXPECT_FALSE(adtest_sorted_data(x.data(), 40, 10.0, 2.0, 0.05 + 5e-11, 0));
    EXPECT_TRUE(adtest_sorted_data(x.data(), 40, 10.0, 2.0, 0.15 - 5e-11, 0));
}

TEST(AdtestCore, ParameterErrors) {
    const std::vector<double> x = normal_sample();
    struct Case {
        double alpha;
        int32_t ad_case;
        const char* message;
    } cases[] = {
        {0.05, -1, kCaseMessage},        {0.05, 5, kCaseMessage},          {0.05, INT32_MIN, kCaseMessage},
        {0.05, INT32_MAX, kCaseMessage}, {0.05 + 2e-10, 0, kAlphaMessage}, {0.05 - 2e-10, 4, kAlphaMessage},
        {0.5, 0, kAlphaMessage},         {kNaN, 0, kAlphaMessage},         {kInf, 2, kAlphaMessage},
        {0.07, 7, kCaseMessage},  // both wrong: the case is checked first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << ", case " << c.ad_case);
        EXPECT_EQ(invalid_argument_of([&] { adtest_sorted_data(x.data(), 40, 10.0, 2.0, c.alpha, c.ad_case); }),
                  c.message);
        EXPECT_EQ(invalid_argument_of([&] { adtest(x.data(), 40, 10.0, 2.0, c.alpha, c.ad_case); }), c.message);
    }
    // The case is rejected before the sample is read.
    EXPECT_EQ(invalid_argument_of([] { adtest_sorted_data(nullptr, 1000, 0.0, 1.0, 0.05, 5); }), kCaseMessage);
    EXPECT_EQ(invalid_argument_of([] { adtest(nullptr, 1000, 0.0, 1.0, 0.05, -3); }), kCaseMessage);
    EXPECT_EQ(invalid_argument_of([] { adtest_statistic(nullptr, 1000, 0.0, 1.0, 9); }), kCaseMessage);
    EXPECT_EQ(invalid_argument_of([] { adtest(nullptr, -1, 0.0, 1.0, 0.05, 0); }),
              "The sample count must not be negative.");
}

// A host names each parameter error by its parameter.
TEST(AdtestCore, ParameterErrorsNameTheirParameter) {
    const std::vector<double> x = normal_sample();
    const auto parameter_of = [](auto call) {
        try {
            call();
        } catch (const AdtestParameterError& error) {
            return static_cast<int>(error.parameter());
        }
        return -1;
    };
    EXPECT_EQ(parameter_of([&] { adtest_sorted_data(x.data(), 40, 10.0, 2.0, 0.05, 5); }),
              static_cast<int>(AdtestParameter::kAdCase));
    EXPECT_EQ(parameter_of([&] { adtest(x.data(), 40, 10.0, 2.0, 0.3, 0); }),
              static_cast<int>(AdtestParameter::kAlpha));
    EXPECT_EQ(parameter_of([] { adtest(nullptr, -1, 0.0, 1.0, 0.05, 0); }), static_cast<int>(AdtestParameter::kCount));
}

TEST(AdtestCore, AdtestSortsACopy) {
    // Descending order breaks the pairing of smallest with largest values.
    const std::vector<double> sorted = normal_sample();
    const std::vector<double> descending(sorted.rbegin(), sorted.rend());
    std::vector<double> shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    EXPECT_FALSE(adtest_sorted_data(sorted.data(), 40, 10.0, 2.0, 0.005, 0));
    EXPECT_TRUE(adtest_sorted_data(descending.data(), 40, 10.0, 2.0, 0.005, 0));
    for (const std::vector<double>& x : {descending, shuffled}) {
        const std::vector<double> before = x;
        for (double alpha : {0.25, 0.15, 0.10, 0.05, 0.025, 0.01, 0.005}) {
            for (int32_t ad_case = 0; ad_case < 5; ++ad_case) {
                EXPECT_EQ(adtest(x.data(), 40, 10.0, 2.0, alpha, ad_case),
                          adtest_sorted_data(sorted.data(), 40, 10.0, 2.0, alpha, ad_case));
            }
        }
        EXPECT_EQ(x, before);
    }
    // A NaN anywhere makes the statistic NaN, sorted or not: never a rejection.
    std::vector<double> with_nan = descending;
    with_nan[17] = kNaN;
    EXPECT_FALSE(adtest(with_nan.data(), 40, 10.0, 2.0, 0.25, 3));
    EXPECT_TRUE(std::isnan(with_nan[17]) && with_nan[0] == descending[0]);
    // An empty sample needs no data at all.
    EXPECT_FALSE(adtest(nullptr, 0, 0.0, 1.0, 0.05, 0));
}

TEST(AdtestCore, CompDoubleOrdersAndTreatsNaNAsEqual) {
    struct Case {
        double a, b;
        int expected;
    } cases[] = {
        {1.0, 2.0, -1}, {2.0, 1.0, 1},  {3.0, 3.0, 0},   {-0.0, 0.0, 0},   {-kInf, kInf, -1},
        {kNaN, 1.0, 0}, {1.0, kNaN, 0}, {kNaN, kNaN, 0}, {kNaN, -kInf, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compDouble(&c.a, &c.b), c.expected) << c.a << " vs " << c.b;
    }
}

// The sorted copy holds the sample's values, bit patterns and all, in
// ascending order: on both sides of the radix sort's threshold, with mixed
// signs, zeros of both signs, infinities, subnormals and repeats, and with
// keys that differ in no digit, only in the lowest or only in higher ones.
TEST(AdtestCore, SortedCopyIsAnAscendingPermutation) {
    std::mt19937_64 rng(11);
    const double pool[] = {-kInf, -1e308, -2.5, -1.0, -4.9e-324, -0.0, 0.0, 2.2e-308, 4.9e-324, 1.0, 3.0, 1e308, kInf};
    auto from_pool = [&](size_t n) {
        std::vector<double> x(n);
        for (double& v : x) v = pool[rng() % (sizeof pool / sizeof pool[0])];
        return x;
    };
    auto normal = [&](size_t n) {
        std::vector<double> x(n);
        std::normal_distribution<double> draw(0.0, 1e3);
        for (double& v : x) v = draw(rng);
        return x;
    };
    auto ulps_above_one = [&](size_t n, int shift) {
        std::vector<double> x(n);
        for (double& v : x) {
            const uint64_t b = bits_of(1.0) + ((rng() % 2048) << shift);
            std::memcpy(&v, &b, sizeof v);
        }
        return x;
    };
    const std::vector<std::vector<double>> samples = {
        normal(100),   normal(4095),     normal(4096),           normal(50000),   from_pool(300),
        from_pool(20000), std::vector<double>(5000, -3.5), ulps_above_one(6000, 0), ulps_above_one(6000, 40),
    };
    for (const std::vector<double>& x : samples) {
        std::vector<double> sorted(x.size(), 7.0);
        sorted_copy(x.data(), static_cast<int32_t>(x.size()), sorted.data());
        std::vector<double> expected = x;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(sorted.size(), expected.size());
        for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(sorted[i], expected[i]) << "n " << x.size() << " at " << i;
        std::vector<uint64_t> have, want;
        for (double v : sorted) have.push_back(bits_of(v));
        for (double v : x) want.push_back(bits_of(v));
        std::sort(have.begin(), have.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(have, want) << "n " << x.size();
    }
    // A NaN has no place in the order: the sample is copied as it is.
    std::vector<double> with_nan = normal(5000);
    with_nan[123] = kNaN;
    std::vector<double> copy(with_nan.size());
    sorted_copy(with_nan.data(), static_cast<int32_t>(with_nan.size()), copy.data());
    for (size_t i = 0; i < copy.size(); ++i) ASSERT_TRUE(same_value(copy[i], with_nan[i]));
}

