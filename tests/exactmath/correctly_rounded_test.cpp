// exp, log and erf against MPFR, one table of cases per function run through
// the same checks: special arguments with their stored results, arguments
// around each function's edges, a random mix over the whole range, arguments
// that are hard to round and runs of neighbours inside and across the rows of
// each function's tables.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ios>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "correctly_rounded.hpp"
#include "float_bits.hpp"

namespace {

struct FunctionCases {
    const ExactFunction* f;
    std::vector<StoredResult> special;
    // Arguments around the function's edges, and results there that MPFR gave.
    std::function<std::vector<double>()> boundaries;
    std::vector<StoredResult> results_at_edges;
    std::function<std::vector<double>()> random_mix;
    // Arguments whose exact result lies so close to a rounding midpoint that
    // the fast path cannot decide them and the accurate path must.
    std::vector<StoredResult> hard_to_round;
    std::vector<double> run_centres;
};

// Test names and failures show the function, not the table's bytes.
void PrintTo(const FunctionCases& cases, std::ostream* out) { *out << cases.f->name; }

// The 17 doubles from 8 steps towards `from` of `centre` on, towards `to`,
// stopping before infinity.
void add_neighbours(std::vector<double>& arguments, double centre, double from, double to) {
    double x = centre;
    for (int step = 0; step < 8; ++step) x = std::nextafter(x, from);
    for (int step = 0; step < 17 && std::fabs(x) < kInf; ++step, x = std::nextafter(x, to)) arguments.push_back(x);
}

template <class Mix>
std::function<std::vector<double>()> random_arguments(uint64_t seed, size_t count) {
    return [seed, count] {
        Mix mix(seed);
        std::vector<double> arguments(count);
        for (double& x : arguments) x = mix();
        return arguments;
    };
}

std::vector<StoredResult> from_bit_pairs(std::initializer_list<std::pair<uint64_t, uint64_t>> pairs) {
    std::vector<StoredResult> cases;
    for (const auto& [x, result] : pairs) cases.push_back({from_bits<double>(x), result});
    return cases;
}

// The NaN rule shared by every function: any NaN argument, signalling or
// with a payload and a sign, gives the one quiet NaN.
const StoredResult kNaNArguments[] = {
    {kNaN, 0x7FF8000000000000},
    {-kNaN, 0x7FF8000000000000},
    {from_bits<double>(0x7FF0000000000001), 0x7FF8000000000000},
    {from_bits<double>(0xFFF8DEADBEEF0001), 0x7FF8000000000000},
};

std::vector<StoredResult> with_nan_arguments(std::vector<StoredResult> cases) {
    cases.insert(cases.end(), std::begin(kNaNArguments), std::end(kNaNArguments));
    return cases;
}

FunctionCases exp_cases() {
    return {
        &kExactExp,
        with_nan_arguments({
            {0.0, 0x3FF0000000000000},
            {-0.0, 0x3FF0000000000000},
            {kInf, 0x7FF0000000000000},
            {-kInf, 0},
            {DBL_MAX, 0x7FF0000000000000},
            {-DBL_MAX, 0},
            {1.0, 0x4005BF0A8B145769},
            {-1.0, 0x3FD78B56362CEF38},
        }),
        [] {
            // Around the overflow threshold ln(DBL_MAX (1 + 2^-54)), the
            // smallest normal result, the subnormals and the last argument
            // that gives the smallest subnormal; tiny arguments whose e^x
            // rounds to 1, 1 - 2^-53 or 1 + 2^-52; the edges of the fast path;
            // a sweep through the subnormal results.
            std::vector<double> arguments;
            for (double centre : {0x1.62e42fefa39efp+9, -0x1.6232bdd7abcd2p+9, -0x1.74385446d71c3p+9,
                                  -0x1.74910d52d3051p+9, -708.0, 709.7, 0x1p-53, -0x1p-54, 0x1p-52, -0x1p-53,
                                  0x1p-60, -0x1p-60, DBL_MIN, -DBL_TRUE_MIN}) {
                add_neighbours(arguments, centre, -kInf, kInf);
            }
            for (double x = -745.2; x < -708.0; x += 0.0731) arguments.push_back(x);
            return arguments;
        },
        {
            // The last finite result, the last subnormal, the last normal.
            {0x1.62e42fefa39efp+9, 0x7FEFFFFFFFFFFF2A},
            {std::nextafter(0x1.62e42fefa39efp+9, kInf), 0x7FF0000000000000},
            {-0x1.74910d52d3051p+9, 1},
            {std::nextafter(-0x1.74910d52d3051p+9, -kInf), 0},
            {-0x1.6232bdd7abcd2p+9, 0x001000000000007C},
            {std::nextafter(-0x1.6232bdd7abcd2p+9, -kInf), 0x000FFFFFFFFFFE7C},
            {-0x1p-54, 0x3FF0000000000000},
            {-0x1p-53, 0x3FEFFFFFFFFFFFFF},
        },
        random_arguments<mpfr_reference::ExpArguments>(20261212, 1 << 21),
        // Within about 10^-5 ulp of a midpoint (tests/exactmath/exact_check.cpp).
        from_bit_pairs({
            {0xc075c57c8934e1f1, 0x2085d14d3180f2b3}, {0xc07fbd2c5a7d1db8, 0x12249e1904a9310c},
            {0xc02316c11a38b718, 0x3f12c4de02f65aab}, {0x4083e936f2cefd30, 0x796294d56e6a37dd},
            {0xc0704705fa5dade8, 0x28733d54849b632b}, {0xc0021b728c15e6c0, 0x3fba9f7cb175f44b},
            {0xc075f65232e6b512, 0x20407f1301ce73ef}, {0x406e2c25931c0668, 0x55b2dbbde0265d51},
            {0xbe80410b50e31ed0, 0x3fefffffbefbd2ff},
        }),
        // Across 0, ±1, the overflow threshold and into the subnormal results.
        {0.0, 1.0, -1.0, 0x1.62e42fefa39efp+9, -708.0, -0x1.74385446d71c3p+9},
    };
}

FunctionCases log_cases() {
    return {
        &kExactLog,
        with_nan_arguments({
            {1.0, 0},
            {0.0, 0xFFF0000000000000},
            {-0.0, 0xFFF0000000000000},
            {kInf, 0x7FF0000000000000},
            {-kInf, 0x7FF8000000000000},
            {-1.0, 0x7FF8000000000000},
            {-DBL_TRUE_MIN, 0x7FF8000000000000},
            {2.0, 0x3FE62E42FEFA39EF},
            {0.5, 0xBFE62E42FEFA39EF},
            {DBL_TRUE_MIN, 0xC0874385446D71C3},
            {DBL_MAX, 0x40862E42FEFA39EF},
        }),
        [] {
            // Around 1 (where ln x ~ x - 1), the edges of the table's first
            // and last intervals and of its halving, powers of two, the
            // subnormals and the smallest normal, the largest double; 1 ± 2^-k
            // at every scale, and a sweep through the subnormals.
            std::vector<double> arguments;
            for (double centre : {1.0, 1 + 0x1p-8, 1 - 0x1p-9, 1.5 - 0x1p-8, 1.5, 2.0, 0.75 - 0x1p-9, 0x1p-1022,
                                  0x1p-1074, 0x1p-1050, 0x1p1023, DBL_MAX, 0x1.6a09e667f3bcdp+0, 0x1p-1, 0x1p+100}) {
                add_neighbours(arguments, centre, 0.0, kInf);
            }
            for (int k = 1; k <= 53; ++k) {
                for (double sign : {-1.0, 1.0}) arguments.push_back(1 + sign * std::ldexp(1.0, -k) * 1.1);
            }
            for (int k = 0; k < 54; ++k) arguments.push_back(std::ldexp(1 + k / 54.0, k - 1074));
            return arguments;
        },
        {
            // The results next to 0: ln(1 + 2^-52) and ln(1 - 2^-53).
            {1 + 0x1p-52, 0x3CAFFFFFFFFFFFFF},
            {1 - 0x1p-53, 0xBCA0000000000000},
        },
        random_arguments<mpfr_reference::LogArguments>(20261213, 1 << 20),
        // Within about 3 10^-7 ulp of a midpoint (distribution values and
        // positive doubles of every scale), and next to 1, where
        // ln x = (x - 1) - (x - 1)^2/2 + ... lies next to a double or a midpoint.
        from_bit_pairs({
            {0x336d216d7b0a7a07, 0xc0615725f5745be8}, {0x3fa38b82eca1757a, 0xc00a1ff67a996c5f},
            {0x3fecc9c6b2b4dd51, 0xbfbb13ca724f1a5e}, {0x0beef9647e122231, 0xc08205d92954a309},
            {0x3670c4a6cd22c38b, 0xc05a53ef4034449c}, {0x5285e51b3bfc0d1b, 0x4069c5b549808c48},
            {0x3fec4c6fa755efc8, 0xbfbf77f7e70d64fa}, {0x3feeaeb5824fb7f3, 0xbfa586e6c43353dc},
            {0x3fe86ee71f270481, 0xbfd144479930d10c}, {0x3feffffffffffffe, 0xbcb0000000000001},
            {0x3ff0000000000006, 0x3cd7fffffffffffc}, {0x3ff0000000000014, 0x3cf3fffffffffff4},
        }),
        [] {
            // Inside one table entry (fractions near j/128), across the joins
            // of two (fractions near (j + 1/2)/128), across 1 and 2 (the last
            // and first entry of two binades) and across the smallest normal.
            std::vector<double> centres = {1.0, 2.0, 0x1p-1022, 0.5 + 0x1p-9};
            for (int j : {1, 31, 63, 64, 100, 127}) {
                centres.push_back(1.0 + j / 128.0);
                centres.push_back(0.5 * (1.0 + (j + 0.5) / 128.0));
                centres.push_back(std::ldexp(1.0 + j / 128.0, -40));
            }
            return centres;
        }(),
    };
}

FunctionCases erf_cases() {
    return {
        &kExactErf,
        with_nan_arguments({
            {0.0, 0},
            {-0.0, 0x8000000000000000},
            {kInf, 0x3FF0000000000000},
            {-kInf, 0xBFF0000000000000},
            {DBL_MAX, 0x3FF0000000000000},
            {-DBL_MAX, 0xBFF0000000000000},
            {DBL_TRUE_MIN, 1},
            {-DBL_TRUE_MIN, 0x8000000000000001},
            {1.0, 0x3FEAF767A741088B},
            {-0.5, 0xBFE0A7EF5C18EDD2},
        }),
        [] {
            // Around the last argument below 1 (erf rounds to 1 from
            // 0x1.7afb48dc96627p+2 on), the centres (multiples of 1/16) and
            // joins of the polynomial pieces, the edge of the fast path
            // (2^-900), the smallest normal and the largest subnormal results,
            // the subnormal arguments; of both signs.
            std::vector<double> centres = {0x1.7afb48dc96627p+2, 0x1p-900, 0x1.c5bf891b4ef6ap-1023, 0x1p-1022,
                                           0x1p-1060, 0x1p-1074, 0x1p-27, 0x1p-4};
            for (int k = 1; k <= 190; ++k) centres.push_back(k / 32.0);
            std::vector<double> arguments;
            for (double centre : centres) {
                for (double sign : {-1.0, 1.0}) add_neighbours(arguments, sign * centre, 0.0, sign * kInf);
            }
            for (int k = 0; k < 54; ++k) arguments.push_back(std::ldexp(1 + k / 54.0, k - 1074));
            return arguments;
        },
        {
            {0x1.7afb48dc96627p+2, 0x3FF0000000000000},
            {0x1.7afb48dc96626p+2, 0x3FEFFFFFFFFFFFFF},
        },
        random_arguments<mpfr_reference::ErfArguments>(20261214, 1 << 20),
        // Within about 10^-5 ulp of a midpoint (scripts/exact_check.sh erf).
        from_bit_pairs({
            {0xc013995011e48175, 0xbfefffffffff6b24}, {0x4016085863c82f18, 0x3fefffffffffffc3},
            {0x3fd7dfb38541eb00, 0x3fd9bd5d28617357}, {0x3fae393da12ae900, 0x3fb108349d62cef0},
            {0xb00589752b679bf6, 0xb0084d4553273cf7}, {0x40114aeda1580db8, 0x3fefffffff7a5d78},
            {0x3fd83fdfe66f34a0, 0x3fda1b944e6e6bd1}, {0x400d6c6b7ae60e64, 0x3fefffff95ce5869},
            {0x4005d477ab01d3a0, 0x3fefff1142db500a}, {0x3f8c912804ad2cc0, 0x3f901dbd31b3c7f3},
        }),
        [] {
            // Around centres of the polynomial pieces (k/16: one piece each),
            // around their joins ((k + 1/2)/16: two pieces each) and across
            // the argument from which erf rounds to 1, of both signs.
            std::vector<double> centres = {0x1.7afb48dc96627p+2, -0x1.7afb48dc96627p+2};
            for (int k : {0, 1, 7, 16, 35, 64, 94}) {
                for (double sign : {-1.0, 1.0}) {
                    centres.push_back(sign * k / 16.0);
                    centres.push_back(sign * (k + 0.5) / 16.0);
                }
            }
            return centres;
        }(),
    };
}

class ExactFunctionTest : public CorrectlyRounded, public testing::WithParamInterface<FunctionCases> {};

TEST_P(ExactFunctionTest, SpecialArguments) {
    expect_stored_results(*GetParam().f, GetParam().special);
}

TEST_P(ExactFunctionTest, Boundaries) {
    expect_correctly_rounded(*GetParam().f, GetParam().boundaries());
    expect_stored_results(*GetParam().f, GetParam().results_at_edges);
}

TEST_P(ExactFunctionTest, RandomArgumentsOverTheWholeRange) {
    expect_correctly_rounded(*GetParam().f, GetParam().random_mix());
}

TEST_P(ExactFunctionTest, HardToRoundArguments) {
    const ExactFunction& f = *GetParam().f;
    std::vector<double> arguments;
    for (const StoredResult& c : GetParam().hard_to_round) {
        EXPECT_FALSE(f.fast_path_settles(c.x)) << f.name << ", x=" << std::hexfloat << c.x;
        arguments.push_back(c.x);
    }
    expect_stored_results(f, GetParam().hard_to_round);
    // The same inside runs of neighbours that share their table row.
    expect_runs_correctly_rounded(f, arguments);
}

TEST_P(ExactFunctionTest, RunsOfNeighbours) {
    expect_runs_correctly_rounded(*GetParam().f, GetParam().run_centres);
}

INSTANTIATE_TEST_SUITE_P(CorrectlyRounded, ExactFunctionTest, testing::Values(exp_cases(), log_cases(), erf_cases()),
                         [](const testing::TestParamInfo<FunctionCases>& info) {
                             return std::string(info.param.f->name);
                         });

}  // namespace
