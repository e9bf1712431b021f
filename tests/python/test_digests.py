"""The stored result digests (tests/platform/result_digests.txt), reproduced
from Python through volkit.matlab (MATLAB's shapes are part of what is
hashed): the same inputs, made from the same integer sequence, hashed the
same way."""

import pathlib

import numpy as np
import tifffile

import volkit

DIGESTS = pathlib.Path(__file__).resolve().parents[1] / "platform" / "result_digests.txt"
MASK = (1 << 64) - 1
CLASS_IDS = {np.dtype(bool): 3, np.dtype(np.float64): 6, np.dtype(np.float32): 7}


class Sequence:
    """splitmix64, and uniform doubles from its top 53 bits."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def uniform(self, low, high):
        return low + (high - low) * (float(self.next() >> 11) * 2.0 ** -53)

    def uniforms(self, count, low, high):
        return np.array([self.uniform(low, high) for _ in range(count)])

    def matrix(self, m, n, low, high):
        return self.uniforms(m * n, low, high).reshape((m, n), order="F")


def digest(outputs):
    """FNV-1a over each output's class, dims and elements, little-endian."""
    stream = bytearray()
    for output in outputs:
        stream += CLASS_IDS[output.dtype].to_bytes(4, "little")
        for d in output.shape:
            stream += d.to_bytes(8, "little")
        stream += output.astype(output.dtype.newbyteorder("<")).tobytes(order="F")
    h = 0xCBF29CE484222325
    for byte in stream:
        h = ((h ^ byte) * 0x100000001B3) & MASK
    return f"{h:016x}"


def cases(tmp_path):
    s = Sequence(20240611)
    volume = np.array([s.next() % 100 < 70 for _ in range(14 * 12 * 10)]).reshape((14, 12, 10), order="F")
    yield "thin_volume/random", volkit.matlab.thin_volume, (volume,)
    box = np.zeros((14, 12, 10), bool)
    box[1:13, 2:10, 2:8] = True
    yield "thin_volume/box", volkit.matlab.thin_volume, (box,)

    sample = np.sort([sum_of_uniforms(s) for _ in range(120)])
    for ad_case in range(5):
        for alpha, label in ((0.25, "0.25"), (0.01, "0.01")):
            yield (f"normality_check/case{ad_case}_alpha{label}", volkit.matlab.normality_check,
                   (sample[:, None], 0.05, 0.98, alpha, float(ad_case)))

    for label, extent in (("near", 3.0), ("far", 40.0)):
        x, y, z = (s.matrix(301, 1, -extent, extent) for _ in range(3))
        for function in (volkit.matlab.gauss3_eval, volkit.matlab.gauss3_eval_approx):
            yield f"{function.__name__}/{label}", function, (x, y, z, np.array([[0.125, -0.3, 0.7]]), 1.3, 2.1)

    derivs = [s.matrix(301, 1, -2.0, 2.0) for _ in range(5)]
    yield "accum_derivs3/random", volkit.matlab.accum_derivs3, (*derivs, 1.3, 2.1)
    yield "pair_blocks3/random", volkit.matlab.pair_blocks3, tuple(s.matrix(53, 6, -1.5, 1.5) for _ in range(4))
    yield "pairwise_offsets/random", volkit.matlab.pairwise_offsets, (s.matrix(37, 2, -1e3, 1e3), s.matrix(23, 2, -1e-3, 1e-3))

    with_nans = s.uniforms(1000, -5.0, 5.0)
    with_nans[::7] = np.nan
    yield "fill_nan/double", volkit.matlab.fill_nan, (with_nans.reshape((40, 25), order="F"), 2.5)
    yield "fill_nan/single", volkit.matlab.fill_nan, (with_nans.astype(np.float32).reshape((40, 25), order="F"), -1.0)

    counted = tmp_path / "counted.tif"  # big-endian BigTIFF, directories counted
    tifffile.imwrite(counted, np.zeros((9, 5, 7), np.uint8), bigtiff=True, byteorder=">", photometric="minisblack")
    yield "tiff_stack_dims/counted", volkit.matlab.tiff_stack_dims, (str(counted),)
    imagej = tmp_path / "imagej.tif"  # the ImageJ count stands
    tifffile.imwrite(imagej, np.zeros((2, 4, 3), np.uint8), photometric="minisblack", metadata=None,
                     description="ImageJ=1.54f\nimages=120\nslices=120\n")
    yield "tiff_stack_dims/imagej", volkit.matlab.tiff_stack_dims, (str(imagej),)


def sum_of_uniforms(s):
    """Roughly normal: -6 plus twelve uniforms, added in this order."""
    total = -6.0
    for _ in range(12):
        total += s.uniform(0.0, 1.0)
    return total


def test_every_module_gives_the_stored_bits(tmp_path):
    stored = dict(line.split()[:2] for line in DIGESTS.read_text().splitlines() if line and not line.startswith("#"))
    computed = {}
    for name, function, inputs in cases(tmp_path):
        result = function(*inputs)
        computed[name] = digest(result if isinstance(result, tuple) else (result,))
    assert computed == stored
