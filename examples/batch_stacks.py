#!/usr/bin/python3
"""A folder of TIFF stacks through volkit on a Dask cluster, one table row per stack.

For each stack (*.tif, *.tiff) in FOLDER, one task on a Dask worker:
probes its geometry with volkit.tiff_stack_dims, reads it with tifffile,
fills its dropouts (NaN voxels) with volkit.fill_nan, thresholds it and thins
the object with volkit.thin_volume. The table (CSV) gets one row per stack:
its geometry, the object's voxels, the skeleton's voxels, end points, branch
points and pieces (26-connected).

    batch_stacks.py FOLDER                      # a LocalCluster of 2 worker processes
    batch_stacks.py FOLDER --workers 8
    batch_stacks.py FOLDER --scheduler tcp://head:8786   # an existing scheduler
    batch_stacks.py FOLDER --write-test-folder 12        # make 12 test stacks first

Every task is a plain in-memory call on one stack, so the rows are those of
a serial loop over the folder, whatever the cluster.
"""

import argparse
import csv
import os
import sys
import time

import numpy as np
import scipy.ndimage as ndi
import tifffile

import volkit

COLUMNS = ["stack", "height", "width", "slices", "voxels", "skeleton_voxels", "end_points", "branch_points",
           "pieces"]
_CUBE = np.ones((3, 3, 3), dtype=bool)


def analyse_stack(path, threshold=0.5, fill=0.0):
    """The table row of one stack: a dict with the keys of COLUMNS."""
    height, width, slices = volkit.tiff_stack_dims(path)
    # tifffile gives pages first, (slice, row, column) in C order: read in
    # place, and thinned with axes="zyx" to MATLAB's skeleton of the file.
    stack = np.reshape(tifffile.imread(path), (slices, height, width))
    if stack.dtype not in (np.float32, np.float64):
        stack = stack.astype(np.float64)
    filled = volkit.fill_nan(stack, fill)
    skeleton = volkit.thin_volume(filled > threshold, axes="zyx")
    ends, branches = skeleton_points(skeleton)
    return {"stack": os.path.basename(path), "height": height, "width": width, "slices": slices,
            "voxels": int(np.count_nonzero(filled > threshold)), "skeleton_voxels": int(np.count_nonzero(skeleton)),
            "end_points": ends, "branch_points": branches, "pieces": count_pieces(skeleton)}


def count_pieces(mask):
    """Number of 26-connected pieces of a logical volume."""
    return int(ndi.label(mask, structure=_CUBE)[1])


def skeleton_points(skeleton):
    """End points (one skeleton neighbour) and branch points of a skeleton.

    A branch point is a voxel whose neighbours fall apart into three or more
    pieces without it; adjacent such voxels make one branch point.
    """
    neighbours = ndi.convolve(skeleton.astype(np.int32), _CUBE.astype(np.int32), mode="constant") - 1
    ends = int(np.count_nonzero(skeleton & (neighbours == 1)))
    padded = np.pad(skeleton, 1)
    junction = np.zeros_like(skeleton)
    for x, y, z in np.argwhere(skeleton & (neighbours >= 3)):
        around = padded[x:x + 3, y:y + 3, z:z + 3].copy()
        around[1, 1, 1] = False
        junction[x, y, z] = count_pieces(around) >= 3
    return ends, count_pieces(junction)


def stack_paths(folder):
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith((".tif", ".tiff")))
    return [os.path.join(folder, n) for n in names]


def write_test_folder(folder, count, shape=(64, 64, 24), seed=0):
    """COUNT float32 stacks [row, column, slice] of SHAPE: a forking tube in noise, with NaN dropouts.

    The tube is three segments of radius 2.5 from random points to a fork.
    """
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(seed)
    grid = np.indices(shape, dtype=np.float64)
    paths = []
    for k in range(count):
        low = np.array([4.0, 4.0, 3.0])
        high = np.array(shape, dtype=np.float64) - low
        fork = rng.uniform(low + 0.25 * (high - low), high - 0.25 * (high - low))
        tube = np.zeros(shape, dtype=bool)
        for _ in range(3):
            tube |= _distance_to_segment(grid, rng.uniform(low, high), fork) <= 2.5
        stack = (tube + 0.1 * rng.standard_normal(shape)).astype(np.float32)
        # Dropouts as a scanning microscope makes them: lost rows of a slice.
        for _ in range(shape[2] // 2):
            stack[rng.integers(shape[0]), :, rng.integers(shape[2])] = np.nan
        path = os.path.join(folder, f"stack{k:04d}.tif")
        # Pages are slices: [slice, row, column].
        tifffile.imwrite(path, np.ascontiguousarray(stack.transpose(2, 0, 1)), imagej=True)
        paths.append(path)
    return paths


def _distance_to_segment(grid, a, b):
    direction = b - a
    t = np.tensordot(direction, grid - a[:, None, None, None], axes=1) / direction.dot(direction)
    t = np.clip(t, 0.0, 1.0)
    nearest = a[:, None, None, None] + t * direction[:, None, None, None]
    return np.sqrt(((grid - nearest) ** 2).sum(axis=0))


def run_batch(client, paths, threshold=0.5, fill=0.0, progress=True):
    """The rows of PATHS, computed on CLIENT's cluster, in the order of PATHS."""
    from dask.distributed import progress as show_progress

    futures = client.map(analyse_stack, paths, threshold=threshold, fill=fill, pure=False)
    if progress:
        show_progress(futures)
        print(file=sys.stderr)
    return client.gather(futures)


def write_table(rows, path):
    with open(path, "w", newline="") as out:
        writer = csv.DictWriter(out, fieldnames=COLUMNS)
        writer.writeheader()
        writer.writerows(rows)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", help="folder of TIFF stacks (*.tif, *.tiff)")
    parser.add_argument("--table", help="CSV table to write (default: FOLDER/skeletons.csv)")
    parser.add_argument("--threshold", type=float, default=0.5, help="object above this value (default 0.5)")
    parser.add_argument("--fill", type=float, default=0.0, help="value for dropouts (NaN), default 0")
    parser.add_argument("--workers", type=int, default=2, help="worker processes of the LocalCluster (default 2)")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="an existing Dask scheduler instead of a LocalCluster")
    parser.add_argument("--write-test-folder", type=int, metavar="N", help="first write N test stacks into FOLDER")
    parser.add_argument("--quiet", action="store_true", help="no progress bar")
    args = parser.parse_args(argv)

    from dask.distributed import Client, LocalCluster

    if args.write_test_folder:
        written = write_test_folder(args.folder, args.write_test_folder)
        print(f"wrote {len(written)} test stacks into {args.folder}")
    paths = stack_paths(args.folder)
    if not paths:
        parser.error(f"no TIFF stacks in {args.folder}")
    table = args.table or os.path.join(args.folder, "skeletons.csv")

    if args.scheduler:
        client = Client(args.scheduler)
        where = f"the scheduler at {args.scheduler}"
        cluster = None
    else:
        # One thread per worker process: each task is one stack, and the
        # processes, not threads, share the cores.
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=":0")
        client = Client(cluster)
        where = f"a LocalCluster of {args.workers} worker process(es)"
    try:
        start = time.perf_counter()
        rows = run_batch(client, paths, args.threshold, args.fill, progress=not args.quiet)
        seconds = time.perf_counter() - start
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    write_table(rows, table)
    print(f"analysed {len(rows)} stack(s) from {args.folder} on {where} in {seconds:.2f} s "
          f"(threshold {args.threshold}, dropouts filled with {args.fill})")
    print(f"wrote {table}: one row per stack ({', '.join(COLUMNS)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
