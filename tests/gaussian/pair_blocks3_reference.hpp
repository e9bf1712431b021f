// Inputs and the plainly written operation of pair_blocks3, shared by the
// tests of the core and of the module.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "float_bits.hpp"

// Equal bit for bit; any two NaNs count as equal, since which operand's
// payload a NaN-with-NaN operation keeps is up to the compiler.
inline bool same(double x, double y) { return (std::isnan(x) && std::isnan(y)) || bits_of(x) == bits_of(y); }

// M-by-N samples of the four inputs, column-major.
struct Samples {
    int64_t m, n;
    std::vector<double> u, v, w, a;

    Samples(int64_t m_, int64_t n_) : m(m_), n(n_), u(m * n), v(m * n), w(m * n), a(m * n) {}
    double* input(int which) { return (which == 0 ? u : which == 1 ? v : which == 2 ? w : a).data(); }
};

// Random values with a share of the awkward ones: NaN, infinities, signed
// zeros, subnormals, and magnitudes whose products overflow or underflow.
inline Samples random_samples(int64_t m, int64_t n, double special_share, uint64_t seed) {
    static const double specials[] = {kNaN, kInf, -kInf, 0.0, -0.0, 4.9e-324, -2.2e-310, 1e300, -1e-300, 1e-160};
    Samples s(m, n);
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> unit;
    std::uniform_int_distribution<size_t> pick(0, std::size(specials) - 1);
    for (int which = 0; which < 4; ++which) {
        double* x = s.input(which);
        for (int64_t e = 0; e < m * n; ++e) x[e] = unit(rng) < special_share ? specials[pick(rng)] : normal(rng);
    }
    return s;
}

// The operation written out plainly: sample loop outermost, each term formed
// in the defined grouping and added to a running sum starting from zero,
// volatile so that no optimisation level can merge or reorder a step.
inline std::vector<double> reference(const Samples& s) {
    const int64_t m = s.m, n = s.n, ld = 3 * n;
    std::vector<double> k(static_cast<size_t>(ld * ld), 0.0);
    for (int64_t i = 0; i < m; ++i) {
        for (int64_t j = 0; j + 1 < n; ++j) {
            const double kj[3] = {s.u[i + j * m], s.v[i + j * m], s.w[i + j * m]};
            volatile double doubled = s.a[i + j * m] + s.a[i + j * m];
            for (int64_t c2 = j + 1; c2 < n; ++c2) {
                const double kk[3] = {s.u[i + c2 * m], s.v[i + c2 * m], s.w[i + c2 * m]};
                volatile double t = s.a[i + c2 * m] * doubled;
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c) {
                        volatile double scaled = kj[r] * t;
                        volatile double term = scaled * kk[c];
                        double& entry = k[(3 * j + r) + (3 * c2 + c) * ld];
                        entry = entry + term;
                    }
                }
            }
        }
    }
    for (int64_t j = 0; j + 1 < n; ++j) {
        for (int64_t c2 = j + 1; c2 < n; ++c2) {
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) k[(3 * c2 + c) + (3 * j + r) * ld] = k[(3 * j + r) + (3 * c2 + c) * ld];
            }
        }
    }
    return k;
}

// Index of the first entry where the two results differ, or -1.
inline int64_t first_difference(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) return 0;
    for (size_t e = 0; e < x.size(); ++e) {
        if (!same(x[e], y[e])) return static_cast<int64_t>(e);
    }
    return -1;
}

// M = 1, N = 2: k_00 = (1, 2, 3), k_01 = (4, 5, 6), t = 2.
inline Samples worked_example() {
    Samples s(1, 2);
    s.u = {1, 4};
    s.v = {2, 5};
    s.w = {3, 6};
    s.a = {1, 1};
    return s;
}

inline const std::vector<double> kWorkedResult = {
    0,  0,  0,  8,  10, 12,  //
    0,  0,  0,  16, 20, 24,  //
    0,  0,  0,  24, 30, 36,  //
    8,  16, 24, 0,  0,  0,   //
    10, 20, 30, 0,  0,  0,   //
    12, 24, 36, 0,  0,  0,   //
};                           // symmetric, so row- and column-major read the same
