// The toolkit's NaN rule: a NaN that a function produces is always the quiet
// NaN 0x7FF8000000000000 (in single precision 0x7FC00000), whatever NaNs met
// on the way. Which NaN survives an operation on two NaNs depends on operand
// order, which compilers and vector paths choose differently; this pattern
// does not. Each module's help says where an input's NaN passes instead.
#pragma once

#include <cstdint>
#include <cstring>

namespace volkit {

inline constexpr uint64_t kQuietNaNBits = 0x7FF8000000000000ull;

inline double quiet_nan() {
    double d;
    std::memcpy(&d, &kQuietNaNBits, sizeof d);
    return d;
}

// v, or the quiet NaN when v is any NaN.
inline double with_quiet_nan(double v) { return v != v ? quiet_nan() : v; }

}  // namespace volkit
