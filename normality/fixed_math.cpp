#include "fixed_math.hpp"

#include <cstdint>
#include <cstring>

#include "fixed_math_tables.hpp"
#include "quiet_nan.hpp"

namespace volkit {

namespace {

namespace tables = fixed_math_tables;

uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

double from_bits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

template <int N>
double horner(const double (&coefficients)[N], double v) {
    double sum = coefficients[N - 1];
    for (int k = N - 2; k >= 0; --k) sum = sum * v + coefficients[k];
    return sum;
}

}  // namespace

double fixed_erf(double x) {
    if (x != x) return quiet_nan();
    const bool negative = x < 0;
    const double a = negative ? -x : x;
    // Near 0 by the Taylor series, written x + x Q(x^2) so that the leading
    // term carries no rounding.
    if (a < tables::kErfSmall) return x + x * horner(tables::kQ, x * x);
    if (a >= tables::kErfOne) return negative ? -1.0 : 1.0;
    // 1 - erfc(a), erfc from the piece around a: h = a - centre is exact,
    // as the centre is a multiple of 1/8 within 1/8 of a.
    int piece = static_cast<int>((a - tables::kErfSmall) / tables::kErfcStep);
    if (piece >= tables::kErfcPieces) piece = tables::kErfcPieces - 1;
    const double centre = tables::kErfSmall + (piece + 0.5) * tables::kErfcStep;
    const double result = 1.0 - horner(tables::kErfc[piece], a - centre);
    return negative ? -result : result;
}

double fixed_log(double x) {
    if (x != x || x < 0) return quiet_nan();
    if (x == 0) return -from_bits(0x7FF0000000000000ull);
    if (x == from_bits(0x7FF0000000000000ull)) return x;
    int e = 0;
    if (x < from_bits(0x0010000000000000ull)) {  // subnormal: scale by 2^54
        x *= from_bits(0x4350000000000000ull);
        e = -54;
    }
    // x = 2^e m with m in [sqrt(1/2), sqrt(2)), f = m - 1 exactly.
    const uint64_t b = bits_of(x);
    e += static_cast<int>(b >> 52) - 1023;
    double m = from_bits((b & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
    if (m > 0x1.6a09e667f3bcdp+0) {
        m *= 0.5;
        e += 1;
    }
    const double f = m - 1.0;
    // ln(1 + f) = 2 atanh(s) = 2s + s R(s^2) with s = f / (2 + f), |s| < 0.1716;
    // R's Taylor series to z^12 leaves less than 2^-60 relative. Rearranged as
    // f - (hfsq - s (hfsq + R)) with hfsq = f^2 / 2, so that f enters last.
    const double s = f / (2.0 + f);
    const double z = s * s;
    static constexpr double kR[12] = {2.0 / 3,  2.0 / 5,  2.0 / 7,  2.0 / 9,  2.0 / 11, 2.0 / 13,
                                      2.0 / 15, 2.0 / 17, 2.0 / 19, 2.0 / 21, 2.0 / 23, 2.0 / 25};
    const double R = z * horner(kR, z);
    const double hfsq = 0.5 * f * f;
    const double k = e;
    return k * tables::kLn2Hi - ((hfsq - (s * (hfsq + R) + k * tables::kLn2Lo)) - f);
}

}  // namespace volkit
