// gauss3_exponent on W samples side by side (foundation/lanes.hpp): the
// same operations in the same order on every lane, so every lane has the
// bits of gauss3_exponent. Internal to the Gaussian kernels.
#pragma once

#include <cstring>

#include "lanes.hpp"

namespace volkit {

// The exponent arguments of samples x[0 … W-1] (and y, z): the lateral sum
// divided by lateral and the axial square by axial, the squared widths
// computed once per call (Divide), or multiplied by them where the caller
// passes their reciprocals.
template <int W, bool Divide>
VOLKIT_ALWAYS_INLINE void exponent_lanes(const double* x, const double* y, const double* z, double cx, double cy,
                                         double cz, double lateral, double axial, LaneVector<double, W>& argument) {
    using Doubles = LaneVector<double, W>;
    Doubles dx, dy, dz;
    std::memcpy(&dx, x, sizeof dx);
    std::memcpy(&dy, y, sizeof dy);
    std::memcpy(&dz, z, sizeof dz);
    dx = dx - cx;
    dy = dy - cy;
    dz = dz - cz;
    const Doubles r = dx * dx + dy * dy;
    const Doubles dz2 = dz * dz;
    argument = Divide ? (r / lateral + dz2 / axial) * -0.5 : (r * lateral + dz2 * axial) * -0.5;
}

}  // namespace volkit
