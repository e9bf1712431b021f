#!/usr/bin/python3
"""volkit from Python beside its Python peers, end to end, in one run:

    thin_volume                  scikit-image skeletonize_3d
    normality_check (sorts a copy first)   scipy.stats.anderson
    tiff_stack_dims              tifffile counting the pages
    fill_nan                     np.where(np.isnan(x), v, x)
    pairwise_offsets             NumPy broadcasting
    gauss3_eval                  the NumPy expression of its help text
    the layouts: fill_nan of a float32 (z, y, x) stack, gauss3_eval of 2-D
    samples, pairwise_offsets and thin_volume (a (z, y, x) stack with
    axes="zyx") on C- and on Fortran-ordered inputs (sizes ending " C", " F")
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
import itertools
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


def layout_cases():
    """Each volkit call and its peer on the same values in C and in Fortran order."""
    rng = np.random.default_rng(6)
    stack = rng.random((128, 512, 512), dtype=np.float32)
    stack[rng.random(stack.shape) < 0.01] = np.nan
    xs, ys, zs = (rng.uniform(-4, 4, (2000, 5000)) for _ in range(3))
    c, sxy, sz = np.array([0.1, -0.2, 0.3]), 1.3, 2.1
    p, q = rng.uniform(-1e3, 1e3, (5000, 2)), rng.uniform(-1e3, 1e3, (5000, 2))
    tubes = np.zeros((64, 256, 256), bool)  # (z, y, x): tubes along x and along z
    tubes[:, 100:108, 40:48] = tubes[20:28, 150:158, :] = tubes[:, 30:40, 200:210] = True
    for order in "CF":
        def laid(a):
            return np.asarray(a, order=order)
        s_, x_, y_, z_, p_, q_, t_ = map(laid, (stack, xs, ys, zs, p, q, tubes))
        size = f"128x512x512 float32 {order}"
        yield "volkit.fill_nan", size, lambda a=s_: volkit.fill_nan(a, np.float32(0))
        yield "numpy_where_isnan", size, lambda a=s_: np.where(np.isnan(a), np.float32(0), a)
        size = f"2000x5000 {order}"
        yield "volkit.gauss3_eval", size, lambda x=x_, y=y_, z=z_: volkit.gauss3_eval(x, y, z, c, sxy, sz)
        yield "numpy_gauss3_eval", size, lambda x=x_, y=y_, z=z_: np.exp(
            -((x - c[0]) ** 2 + (y - c[1]) ** 2) / (2 * sxy ** 2) - (z - c[2]) ** 2 / (2 * sz ** 2))
        size = f"5000x5000 {order}"
        yield "volkit.pairwise_offsets", size, lambda p=p_, q=q_: volkit.pairwise_offsets(p, q)
        yield "numpy_broadcasting", size, lambda p=p_, q=q_: (q[:, 0][None, :] - p[:, 0][:, None],
                                                              q[:, 1][None, :] - p[:, 1][:, None])
        size = f"tubes 64x256x256 zyx {order}"
        yield "volkit.thin_volume", size, lambda t=t_: volkit.thin_volume(t, axes="zyx")
        try:
            from skimage.morphology import skeletonize_3d
            yield "skimage_skeletonize_3d", size, lambda t=t_: skeletonize_3d(t)
        except ImportError:
            pass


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
    for case, size, function in itertools.chain(cases(args), layout_cases()):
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
