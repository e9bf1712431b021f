#include "nanfill_internal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "float_bits.hpp"
#include "nan_cases.hpp"
#include "omp_threads.hpp"

// libomp is not instrumented: its own accesses are left out, while its
// fork, barrier and join reach ThreadSanitizer through the Archer tool, so
// races in the fill loop itself are still reported.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
#endif

namespace {

template <class T>
constexpr volkit::NanFillType type_of() {
    return sizeof(T) == 8 ? volkit::NanFillType::kDouble : volkit::NanFillType::kSingle;
}

template <class T>
void check_threads_and_sizes() {
    // Below and above the size where the copy switches to streaming stores;
    // the destination offset by one element exercises the unaligned start,
    // and each vector width its own alignment.
    const Bits<T> fill = bits_of(static_cast<T>(-7.25));
    for (size_t count : {size_t{1}, size_t{3}, size_t{1000} + 3, (size_t{8} << 20) / sizeof(T) + 13}) {
        std::vector<T> data;
        std::vector<Bits<T>> expected;
        make_case<T>(count, count, fill, data, expected);
        const T fill_value = from_bits<T>(fill);
        for (volkit::SimdLevel level : volkit::supported_simd_levels()) {
            for (int threads : {1, 2, 7}) {
                SCOPED_TRACE(testing::Message() << count << " elements, " << threads << " threads, "
                                                << volkit::simd_level_name(level));
                use_threads(threads);
                std::vector<T> out(count + 1);
                volkit::fill_nan_with(data.data(), out.data() + 1, count, &fill_value, type_of<T>(), level);
                std::vector<Bits<T>> got(count);
                std::memcpy(got.data(), out.data() + 1, count * sizeof(T));
                EXPECT_EQ(got, expected);
            }
        }
    }
    use_all_processors();
}

}  // namespace

TEST(FillNaNCore, ResultIsTheSameForOneTwoAndSevenThreadsAndEachLevel) {
    check_threads_and_sizes<double>();
    check_threads_and_sizes<float>();
}

TEST(FillNaNCore, SpecialValuesAreKeptAndEveryNaNReplacedBitForBit) {
    // Including a NaN fill, which keeps its own payload and sign.
    auto check = [](auto zero) {
        using T = decltype(zero);
        const auto kept = Specials<T>::kept();
        const auto nans = Specials<T>::nans();
        std::vector<T> data;
        std::vector<Bits<T>> expected;
        const Bits<T> fill = Specials<T>::nan_fill();
        for (auto b : kept) {
            data.push_back(from_bits<T>(b));
            expected.push_back(b);
        }
        for (auto b : nans) {
            data.push_back(from_bits<T>(b));
            expected.push_back(fill);
        }
        const T fill_value = from_bits<T>(fill);
        std::vector<T> out(data.size());
        fillNaN(data.data(), out.data(), data.size(), &fill_value, type_of<T>());
        std::vector<Bits<T>> got(out.size());
        std::memcpy(got.data(), out.data(), out.size() * sizeof(T));
        EXPECT_EQ(got, expected);
    };
    check(0.0);
    check(0.0f);
}

TEST(FillNaNCore, FillIsReadOnlyWhenANaNIsMet) {
    const std::vector<double> data(5000, 2.5);
    std::vector<double> out(data.size());
    fillNaN(data.data(), out.data(), data.size(), nullptr, volkit::NanFillType::kDouble);
    EXPECT_EQ(out, data);
    fillNaN(nullptr, nullptr, 0, nullptr, volkit::NanFillType::kSingle);
    EXPECT_FALSE(volkit::contains_nan(data.data(), data.size(), volkit::NanFillType::kDouble));
    const float with_nan[] = {1, NAN, 2};
    EXPECT_TRUE(volkit::contains_nan(with_nan, 3, volkit::NanFillType::kSingle));
}
