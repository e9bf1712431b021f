/*
 * Exercises the fill_nan module through the test host: each call passes an array X and a fill v
 * and checks that every NaN of X becomes v converted to X's class, while class, shape and every
 * other element stay as they were. The two helpers build a single or double array from a vector
 * and read an array back as bit patterns, so NaN payloads, signs and signed zeros are compared
 * exactly. Calls go through cached_module, and the thread test sets a thread count before each
 * call and returns to all processors at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "float_bits.hpp"
#include "module_test.hpp"
#include "nan_cases.hpp"
#include "omp_threads.hpp"

using volkit::Array;

namespace {

// The class follows the element size: 8 bytes gives double and any other size single, so T is
// meant to be double or float. values must hold no more elements than the product of dims, and an
// empty vector copies nothing.
template <class T>
Array numeric(const std::vector<size_t>& dims, const std::vector<T>& values) {
    Array array = Array::numeric(sizeof(T) == 8 ? mxDOUBLE_CLASS : mxSINGLE_CLASS, dims);
    if (!values.empty()) std::memcpy(array.data<T>(), values.data(), values.size() * sizeof(T));
    return array;
}

// Bit patterns rather than values are returned because EXPECT_EQ on doubles would treat any two
// NaNs as unequal and +0 as equal to -0.
template <class T>
std::vector<Bits<T>> array_bits(const Array& array) {
    std::vector<Bits<T>> out(array.numel());
    if (!out.empty()) std::memcpy(out.data(), array.data<T>(), out.size() * sizeof(T));
    return out;
}

}  // namespace

TEST(FillNaNGateway, KeepsClassAndShape) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A double scalar 0 as fill turns {1, NaN, 3} into {1, 0, 3}.
    const auto result = cached_module("fill_nan").call(1, {numeric<double>({1, 3}, {1, nan, 3}), Array::scalar(0)});
    ASSERT_EQ(expect_success(result).size(), 1u);
    EXPECT_EQ(result.outputs[0].values(), (std::vector<double>{1, 0, 3}));

    struct Case {
        std::vector<size_t> dims;
    } shapes[] = {{{2, 3, 4}}, {{0, 0}}, {{0, 3}}, {{2, 0, 4}}, {{1, 1, 1, 5}}};
    for (const Case& c : shapes) {
        size_t count = 1;
        for (size_t d : c.dims) count *= d;
        for (bool single : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << (single ? " single" : " double"));
            std::vector<double> values(count);
            for (size_t i = 0; i < count; ++i) values[i] = i % 5 == 1 ? nan : double(i);
            const Array data = single ? numeric<float>(c.dims, std::vector<float>(values.begin(), values.end()))
                                      : numeric<double>(c.dims, values);
            const auto r = cached_module("fill_nan").call(1, {data, Array::scalar(-1)});
            ASSERT_EQ(expect_success(r).size(), 1u);
            const Array& y = r.outputs[0];
            EXPECT_EQ(y.class_id(), data.class_id());
            EXPECT_EQ(y.dims(), data.dims());
            for (size_t i = 0; i < count; ++i) {
                const double expected = i % 5 == 1 ? -1 : double(i);
                // Widening a single result to double is exact, so it can be compared with -1 or i
                // without tolerance.
                EXPECT_EQ(single ? double(y.data<float>()[i]) : y.data<double>()[i], expected);
            }
        }
    }
}

TEST(FillNaNGateway, FillIsConvertedAsByAssignment) {
    auto with = [](mxClassID class_id, auto value) {
        Array array = Array::numeric(class_id, {1, 2});
        using V = decltype(value);
        // The value is written with its own size, so V must be the element type of class_id.
        std::memcpy(array.data<V>(), &value, sizeof value);  // first element; the second is ignored
        return array;
    };
    const float nan_single = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Array fill;
        double as_double;
        float as_single;
    } cases[] = {
        {Array::scalar(0.1), 0.1, 0.1f},                   // double → single rounds
        {with(mxSINGLE_CLASS, 0.1f), double(0.1f), 0.1f},  // single → double is exact
        {Array::scalar(1e300), 1e300, INFINITY},           // overflows single
        {with(mxINT8_CLASS, int8_t{-5}), -5, -5},
        {with(mxUINT8_CLASS, uint8_t{200}), 200, 200},
        {with(mxINT16_CLASS, int16_t{-30000}), -30000, -30000},
        {with(mxUINT32_CLASS, uint32_t{4294967295u}), 4294967295.0, 4294967296.0f},
        {with(mxINT32_CLASS, int32_t{16777217}), 16777217, 16777216.0f},  // ties to even in single
        {with(mxINT64_CLASS, int64_t{9007199254740993}), 9007199254740992.0, 9007199254740992.0f},
        {with(mxUINT64_CLASS, UINT64_MAX), 18446744073709551616.0, 18446744073709551616.0f},
        {with(mxLOGICAL_CLASS, uint8_t{1}), 1, 1},
        {with(mxLOGICAL_CLASS, uint8_t{0}), 0, 0},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.as_double << " from " << mxGetClassName(c.fill.get()));
        // The double X is a row and the single X a column; in both only the first element is NaN,
        // so the second shows that non-NaN elements pass unchanged.
        const auto d = cached_module("fill_nan").call(1, {numeric<double>({1, 2}, {nan, 4}), c.fill});
        ASSERT_EQ(expect_success(d).size(), 1u);
        // Compared as bits, so a rounding or overflow that gave a nearby value or a different
        // infinity would be caught.
        EXPECT_EQ(bits_of(d.outputs[0].data<double>()[0]), bits_of(c.as_double));
        EXPECT_EQ(d.outputs[0].data<double>()[1], 4);
        const auto s = cached_module("fill_nan").call(1, {numeric<float>({2, 1}, {nan_single, 4}), c.fill});
        ASSERT_EQ(expect_success(s).size(), 1u);
        EXPECT_EQ(bits_of(s.outputs[0].data<float>()[0]), bits_of(c.as_single));
    }
}

TEST(FillNaNGateway, EmptyFillIsAcceptedOnlyWithoutNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty fill is accepted when X has no NaN, and X comes back unchanged.
    const auto ok = cached_module("fill_nan").call(1, {numeric<double>({1, 3}, {1, 2, 3}), Array::matrix(0, 0)});
    ASSERT_EQ(expect_success(ok).size(), 1u);
    EXPECT_EQ(ok.outputs[0].values(), (std::vector<double>{1, 2, 3}));
    // The class of the fill is checked before whether it is needed, so a cell fails even for an
    // empty X.
    const auto empty = cached_module("fill_nan").call(1, {Array::matrix(0, 3), Array::cell(0, 0)});
    EXPECT_TRUE(empty.failed) << "a cell fill is rejected even when nothing is filled";
    const auto none = cached_module("fill_nan").call(1, {Array::matrix(0, 3), Array::numeric(mxINT8_CLASS, {0, 0})});
    ASSERT_EQ(expect_success(none).size(), 1u);
    EXPECT_EQ(none.outputs[0].dims(), (std::vector<size_t>{0, 3}));

    // Counting live allocations before and after shows the error path leaves nothing allocated
    // behind.
    const size_t before = volkit::live_allocations();
    // A 1x0 fill is empty just like a 0x0 one and is rejected here only because X holds a NaN.
    expect_error(cached_module("fill_nan").call(1, {numeric<double>({1, 3}, {1, nan, 3}), Array::matrix(1, 0)}),
                 "fill_nan:emptyFill", "Input 2 (v) is empty, but input 1 (X) holds NaN to replace.");
    EXPECT_EQ(volkit::live_allocations(), before);
}

TEST(FillNaNGateway, CountAndClassErrors) {
    const Array x = Array::row({1, 2});
    const Array v = Array::scalar(0);
    const char* const type_message = "Only single and double types are supported!\n";
    // Each row gives the output count, the inputs, the expected error id and message; a complex X
    // gets its own id instead of the type error of other classes.
    expect_errors(cached_module("fill_nan"),
                  {
                      {1, {x}, "fill_nan:wrongInputCount", "Two input required."},
                      {1, {x, v, v}, "fill_nan:wrongInputCount", "Two input required."},
                      {0, {x, v}, "fill_nan:wrongOutputCount", "One output required."},
                      {2, {x, v}, "fill_nan:wrongOutputCount", "One output required."},
                      {1, {Array::numeric(mxINT32_CLASS, {2, 2}), v}, "data:TypeError", type_message},
                      {1, {Array::numeric(mxUINT8_CLASS, {1, 1}), v}, "data:TypeError", type_message},
                      {1, {Array::numeric(mxINT64_CLASS, {0, 0}), v}, "data:TypeError", type_message},
                      {1, {Array::numeric(mxLOGICAL_CLASS, {2, 1}), v}, "data:TypeError", type_message},
                      {1, {Array::char_row("ab"), v}, "data:TypeError", type_message},
                      {1, {Array::cell(1, 1), v}, "data:TypeError", type_message},
                      {1, {Array::structure(1, 1), v}, "data:TypeError", type_message},
                      {1,
                       {Array::complex_matrix(2, 2), v},
                       "fill_nan:notReal",
                       "Input 1 (X) must be a real full single or double array, not complex double."},
                      {1,
                       {x, Array::char_row("a")},
                       "fill_nan:badFill",
                       "Input 2 (v) must be a real numeric or logical value, not char."},
                      {1,
                       {x, Array::cell(1, 1)},
                       "fill_nan:badFill",
                       "Input 2 (v) must be a real numeric or logical value, not cell."},
                      {1,
                       {x, Array::structure(1, 1)},
                       "fill_nan:badFill",
                       "Input 2 (v) must be a real numeric or logical value, not struct."},
                      {1,
                       {x, Array::complex_matrix(1, 1)},
                       "fill_nan:badFill",
                       "Input 2 (v) must be a real numeric or logical value, not complex double."},
                  });
}

TEST(FillNaNGateway, ResultIsTheSameForOneTwoAndSevenThreads) {
    std::vector<double> data;
    std::vector<uint64_t> expected;
    // Seed 11 and an odd count of 100003 give about 1% NaN of assorted kinds, with the expected
    // bits for a fill of 3.5.
    make_case<double>(100003, 11, bits_of(3.5), data, expected);
    const Array x = numeric<double>({100003, 1}, data);
    for (int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        use_threads(threads);
        const auto r = cached_module("fill_nan").call(1, {x, Array::scalar(3.5)});
        ASSERT_EQ(expect_success(r).size(), 1u);
        EXPECT_EQ(array_bits<double>(r.outputs[0]), expected);
    }
    // Returns to all processors so tests run after this one are not left with 7 threads.
    use_all_processors();
}
