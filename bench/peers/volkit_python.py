#!/usr/bin/python3
"""volkit from Python beside its Python peers, end to end, in one run:

    thin_volume                  scikit-image skeletonize_3d
    normality_check (sorts a copy first)   scipy.stats.anderson
    tiff_stack_dims              tifffile counting the pages
    fill_nan                     np.where(np.isnan(x), v, x)
    pairwise_offsets             NumPy broadcasting
    gauss3_eval                  the NumPy expression of its help text
    gauss3_eval of scalars       np.exp of a one-element array (the per-call
                                 cost of the binding)

usage: /usr/bin/python3 bench/peers/volkit_python.py [--volumes DIR] [--stacks DIR] [--repeats N] [--json]

  --volumes  the thinning volumes of bench/thinning_volumes.py (left out without it)
  --stacks   the stacks stack_<N>.tif of tiffstack_fixture (left out without it)

volkit must be importable (PYTHONPATH=build/release/python). Prints the
median of N calls per case (per call for the scalar cases: the least mean
of 20 batches of 1,000 calls, N times), and with --json the rows of bench/peers/peer_output.py: case
"volkit.<function>" or the peer's name, size as labelled here.
"""
import argparse
import glob
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import peer_output  # noqa: E402

import volkit  # noqa: E402

BATCH, BATCHES = 1000, 20


def per_call(function, repeats):
    """Seconds per call, one figure per repeat: the least mean of BATCHES
    batches of BATCH calls (a machine shared with other work slows some
    batches; none runs faster than the call)."""
    def batch():
        for _ in range(BATCH):
            function()
    return [min(peer_output.seconds_of(batch, BATCHES)) / BATCH for _ in range(repeats)]


def cases(args):
    """(case, size, function) to time, each volkit call beside its peer."""
    rng = np.random.default_rng(5)
    if args.volumes:
        from skimage.morphology import skeletonize_3d
        from thinning_volumes import NAMES, load_volume
        for name in NAMES:
            volume = np.asfortranarray(load_volume(os.path.join(args.volumes, f"{name}.vol")))
            yield "volkit.thin_volume", name, lambda v=volume: volkit.thin_volume(v)
            yield "skimage_skeletonize_3d", name, lambda v=volume: skeletonize_3d(v)

    from scipy import stats
    sample = rng.normal(0.3, 1.7, 1_000_000)
    yield "volkit.normality_check", "1000000", lambda: volkit.normality_check(np.sort(sample), 0.3, 1.7, 0.05, 0)
    yield "scipy.stats.anderson", "1000000", lambda: stats.anderson(sample, "norm")

    if args.stacks:
        import tifffile

        def count_pages(path):
            with tifffile.TiffFile(path) as tif:
                return len(tif.pages)
        for path in glob.glob(os.path.join(args.stacks, "stack_*.tif")):
            pages = re.search(r"stack_(\d+)\.tif$", path).group(1)
            yield "volkit.tiff_stack_dims", pages, lambda p=path: volkit.tiff_stack_dims(p)
            yield "tifffile_len_pages", pages, lambda p=path: count_pages(p)

    x = rng.random(10_000_000)
    x[rng.random(x.size) < 0.01] = np.nan
    yield "volkit.fill_nan", "10000000", lambda: volkit.fill_nan(x, 0.0)
    yield "numpy_where_isnan", "10000000", lambda: np.where(np.isnan(x), 0.0, x)

    p, q = rng.uniform(-1e3, 1e3, (5000, 2)), rng.uniform(-1e3, 1e3, (5000, 2))
    yield "volkit.pairwise_offsets", "5000x5000", lambda: volkit.pairwise_offsets(p, q)
    yield "numpy_broadcasting", "5000x5000", lambda: (q[:, 0][None, :] - p[:, 0][:, None],
                                                       q[:, 1][None, :] - p[:, 1][:, None])

    xs, ys, zs = (rng.uniform(-4, 4, 10_000_000) for _ in range(3))
    c, sxy, sz = np.array([0.1, -0.2, 0.3]), 1.3, 2.1
    yield "volkit.gauss3_eval", "10000000", lambda: volkit.gauss3_eval(xs, ys, zs, c, sxy, sz)
    yield "numpy_gauss3_eval", "10000000", lambda: np.exp(
        -((xs - c[0]) ** 2 + (ys - c[1]) ** 2) / (2 * sxy ** 2) - (zs - c[2]) ** 2 / (2 * sz ** 2))


def scalar_cases():
    # Inputs made beforehand on both sides: a list would time NumPy's conversion.
    one = np.array([0.5])
    centre = np.zeros(3)
    yield "volkit.gauss3_eval", "1 sample", lambda: volkit.gauss3_eval(1.0, 0.0, 2.0, centre, 1.0, 2.0)
    yield "numpy_exp_one_element", "1 sample", lambda: np.exp(one)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--volumes")
    parser.add_argument("--stacks")
    parser.add_argument("--repeats", type=int, default=5)
    peer_output.add_json_flag(parser)
    args = parser.parse_args()
    rows = []
    for case, size, function in cases(args):
        function()  # first touch of inputs and code
        rows.append(peer_output.row(case, size, peer_output.seconds_of(function, args.repeats)))
    for case, size, function in scalar_cases():
        per_call(function, 1)
        rows.append(peer_output.row(case, size, per_call(function, args.repeats)))
    if args.json:
        peer_output.emit("volkit", rows, numpy=np.__version__, volkit=os.path.dirname(volkit.__file__))
    else:
        for r in rows:
            print(f"{r['case']:26s} {r['size']:10s} {r['median_s'] * 1e3:10.4f} ms")


if __name__ == "__main__":
    main()
