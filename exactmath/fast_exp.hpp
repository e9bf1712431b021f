// fast_exp: a single-precision approximation of e^x with no table and no
// library call. e^x = 2^n · 2^f with n = floor(x·log2(e)); 2^f comes from a
// quadratic, and n is added straight into the exponent bits of its value.
// Within its valid range the result is within 0.18 % of e^x.
//
// Fixed interface name, spelt as users of the toolkit know it (global, no
// prefix): fast_exp. Everything else here is in namespace volkit.
#pragma once

#include <cstdint>

#include "lanes.hpp"

namespace volkit {

// log2(e) rounded to float, and the quadratic for 2^f on 0 <= f < 1: the one
// of least maximum relative error against 2^f on [0, 1], its coefficients
// rounded to float. Its relative error equioscillates at f = 0, 0.22, 0.72
// and 1 with magnitude 0.1725 %, which is where the 0.18 % bound comes from;
// the rounding to float keeps the four extremes equal to within 1e-7.
constexpr float kFastExpL2E = 1.44269502162933349609375f;  // 0x3FB8AA3B
constexpr float kFastExpC2 = 0.3371894359588623046875f;    // 0x3EACA418
constexpr float kFastExpC1 = 0.65763628482818603515625f;   // 0x3F285ADA
constexpr float kFastExpC0 = 1.001724720001220703125f;     // 0x3F803884

// W independent samples side by side (foundation/lanes.hpp): every
// operation on them is the IEEE operation on each lane, rounded on its own,
// so a function written once over these types gives the same bits at any
// width and on any instruction set the compiler emits for it.
template <int W>
struct Lanes {
    typedef LaneVector<double, W> Doubles;
    typedef LaneVector<float, W> Floats;
    typedef LaneVector<int32_t, W> Ints;  // also the mask type of a float comparison
    typedef LaneVector<uint32_t, W> Bits;
};

// fast_exp on each lane of x. Always inlined, so that it compiles for the
// instruction set of the function that uses it.
//
// Range guard: n below -126 gives 0 and n above 127 gives +inf. Without it the
// integer addition would carry out of the exponent field into the sign bit
// and give NaN patterns or large negative numbers, for example for Gaussian
// samples more than about 13 widths from the centre. NaN stays NaN.
template <int W>
VOLKIT_ALWAYS_INLINE void fast_exp_lanes(const typename Lanes<W>::Floats& x, typename Lanes<W>::Floats& result) {
    using Floats = typename Lanes<W>::Floats;
    using Ints = typename Lanes<W>::Ints;
    using Bits = typename Lanes<W>::Bits;
    const Floats t = x * kFastExpL2E;
    // Floor of t. Below 2^23 in magnitude: truncate to an integer, back to
    // float (exact), and step down where that rounded up. Every float of
    // larger magnitude is an integer already (as are infinities; NaN fails
    // the comparison and stays). Only lanes that are converted get t.
    const Ints small = reinterpret_lanes<Floats>(reinterpret_lanes<Bits>(t) & 0x7FFFFFFFu) < 8388608.0f;  // |t| < 2^23
    const Floats truncated = convert_lanes<Floats>(convert_lanes<Ints>(select_lanes(small, t, 0.0f)));
    const Floats below = select_lanes(truncated > t, truncated - 1.0f, truncated);
    const Floats fl = select_lanes(small, below, t);
    const Floats f = t - fl;
    const Floats p = (kFastExpC2 * f + kFastExpC1) * f + kFastExpC0;
    // n = fl joins p's biased exponent (127) by an integer addition. Lanes
    // with |t| >= 2^23 have no 32-bit n; the guard below sets them (NaN stays
    // NaN as long as n adds nothing).
    const Ints n = select_lanes(small, convert_lanes<Ints>(below), 0);
    Bits bits = reinterpret_lanes<Bits>(p) + (reinterpret_lanes<Bits>(n) << 23);
    bits = select_lanes(fl < -126.0f, 0u, bits);
    bits = select_lanes(fl > 127.0f, 0x7F800000u, bits);
    result = reinterpret_lanes<Floats>(bits);
}

}  // namespace volkit

// fast_exp of one float: the lane function on a single lane.
inline float fast_exp(float x) {
    const volkit::Lanes<1>::Floats lane = {x};
    volkit::Lanes<1>::Floats result;
    volkit::fast_exp_lanes<1>(lane, result);
    return result[0];
}
