#!/usr/bin/python3
"""Reference statistics for adtest_test.cpp, computed independently of the core.

Not run by the tests: its output is pasted into the test as literals. Each
sample is given by exactly representable doubles, so this script and the C++
test see the same inputs. The statistic is evaluated with mpmath at 60
significant digits (erf, log and the case factors in exact-ish arithmetic),
and once more with scipy.stats.anderson for a sample whose mean and standard
deviation are estimated, as that function does.

    /usr/bin/python3 tests/normality/reference_values.py
    /usr/bin/python3 tests/normality/reference_values.py bits
    /usr/bin/python3 tests/normality/reference_values.py doubles

The second form needs mpmath alone: for the larger samples whose stored
statistic bits check the order of operations, it prints the reference
value, the double nearest to it and how many units in the last place the
stored bits lie from that double. The third evaluates the statistic in
doubles, operation by operation in the core's order, with erf and log
correctly rounded (mpmath at 60 digits, rounded once), and prints its bits
for the samples whose bits the tests store: the core must give these bits.
"""
import struct
import sys

import mpmath

mpmath.mp.dps = 60


def modular_sample(count, step, modulus, offset, scale):
    """Sorted ((step * i) % modulus - offset) / scale, i < count: exact in binary."""
    return sorted(((step * i) % modulus - offset) / scale for i in range(count))


def normal_sample():
    import numpy as np

    rng = np.random.default_rng(20240611)
    return sorted(float(v) for v in rng.normal(10.0, 2.0, 40))


def statistic(x, mean, sd, case):
    n = len(x)
    sd2 = mpmath.mpf(sd) * mpmath.sqrt(2)
    F = [(mpmath.erf((mpmath.mpf(v) - mpmath.mpf(mean)) / sd2) + 1) / 2 for v in x]
    S = mpmath.fsum((2 * i + 1) * (mpmath.log(F[i]) + mpmath.log(1 - F[n - 1 - i])) for i in range(n))
    A = -n - S / n
    if case == 3:
        A *= mpmath.mpf(9) / 4 / n**2 + 1 + mpmath.mpf(3) / 4 / n
    elif case == 4:
        A *= mpmath.mpf(3) / 5 / n + 1
    return A


def main():
    import numpy as np
    import scipy.stats

    normal = normal_sample()
    print("normal sample (40 values):")
    print(", ".join(repr(v) for v in normal))
    rows = [
        ("modular(101, 37, 101, 50, 16)", modular_sample(101, 37, 101, 50, 16.0), 0.3, 1.7),
        ("modular(500, 7919, 1013, 506, 128)", modular_sample(500, 7919, 1013, 506, 128.0), -0.25, 2.5),
        ("normal", normal, 10.0, 2.0),
        ("normal", normal, 9.0, 2.5),
        ("single value", [0.5], 0.0, 1.0),
    ]
    for name, x, mean, sd in rows:
        for case in (0, 3, 4):
            print(f"{name}, mean {mean!r}, sd {sd!r}, case {case}: {mpmath.nstr(statistic(x, mean, sd, case), 20)}")
    xbar = float(np.mean(normal))
    s = float(np.std(normal, ddof=1))
    a2 = scipy.stats.anderson(normal, "norm").statistic
    print(f"scipy.stats.anderson(normal): mean {xbar!r}, sd {s!r}, A2 {a2!r}")
    print(f"  mpmath at the same mean and sd: {mpmath.nstr(statistic(normal, xbar, s, 0), 20)}")


# The samples and stored bits of AdtestCore.StatisticKeepsTheDefinedOrderOfOperations.
STORED_BITS = [
    ("modular(2001, 7919, 2003, 1001, 256)", (2001, 7919, 2003, 1001, 256.0), 0.1, 2.2,
     {0: 0x403c0c4974445140, 3: 0x403c0efb733da4b2, 4: 0x403c0e709fe6fee8}),
    ("modular(1000, 613, 1009, 500, 128)", (1000, 613, 1009, 500, 128.0), -0.75, 1.5,
     {0: 0x406d03cadf177860, 3: 0x406d09614938356f, 4: 0x406d083fc7c6a3b6}),
    ("modular(64, 7, 67, 33, 16)", (64, 7, 67, 33, 16.0), 0.125, 1.0,
     {0: 0x400b8197fc00d7a0, 3: 0x400bd7fafd544a45, 4: 0x400bc39bcf2a733e}),
]


def bits_of(value):
    return struct.unpack("<q", struct.pack("<d", value))[0]


def stored_bits():
    for name, sample, mean, sd, stored in STORED_BITS:
        x = modular_sample(*sample)
        for case, bits in stored.items():
            reference = statistic(x, mean, sd, case)
            nearest = bits_of(float(reference))
            print(f"{name}, mean {mean!r}, sd {sd!r}, case {case}: {mpmath.nstr(reference, 20)}, "
                  f"nearest double {nearest:#018x}, stored {bits:#018x}: {bits - nearest:+d} ulps")


def rounded(function, v):
    """function(v) correctly rounded to a double."""
    return float(function(mpmath.mpf(v)))


def double_statistic(x, mean, sd, case):
    """The statistic in doubles, in the order of the core (normality/adtest.cpp)."""
    n = len(x)
    scale = sd * 1.4142135623730951
    F = [(rounded(mpmath.erf, (v - mean) / scale) + 1.0) * 0.5 for v in x]
    S = 0.0
    for i in range(n):
        S += float(2 * i + 1) * (rounded(mpmath.log, F[i]) + rounded(mpmath.log, 1.0 - F[n - 1 - i]))
    count = float(n)
    A = -count - S / count
    if case == 3:
        A = A * (2.25 / (count * count) + (1.0 + 0.75 / count))
    elif case == 4:
        A = A * (0.6 / count + 1.0)
    return A


def double_bits():
    rows = [
        ("modular(101, 37, 101, 50, 16)", modular_sample(101, 37, 101, 50, 16.0), 0.3, 1.7, (0, 3)),
        ("modular(500, 7919, 1013, 506, 128)", modular_sample(500, 7919, 1013, 506, 128.0), -0.25, 2.5, (4,)),
        ("normal", normal_sample(), 10.0, 2.0, (0,)),
        ("normal", normal_sample(), 9.0, 2.5, (3, 4)),
    ]
    rows += [(name, modular_sample(*sample), mean, sd, tuple(stored)) for name, sample, mean, sd, stored in STORED_BITS]
    for name, x, mean, sd, cases in rows:
        for case in cases:
            print(f"{name}, mean {mean!r}, sd {sd!r}, case {case}: {bits_of(double_statistic(x, mean, sd, case)):#018x}")


if __name__ == "__main__":
    if sys.argv[1:] == ["bits"]:
        stored_bits()
    elif sys.argv[1:] == ["doubles"]:
        double_bits()
    else:
        main()
