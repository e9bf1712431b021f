"""The nine functions of volkit at work on a synthetic microscopy stack, from
Python: the Python side of toolkit_demo.m.

Synthesises a 96x96x40 stack holding four Gaussian spots and a forking tube
in noise, writes it as a 16-bit ImageJ TIFF stack with tifffile, and then
  1. reads the stack's geometry back with tiff_stack_dims,
  2. cleans simulated dropouts (NaN voxels) with fill_nan,
  3. fits the spot centres by Newton steps built from gauss3_eval,
     accum_derivs3 (each spot's own gradient and Hessian block) and
     pair_blocks3 (the blocks that couple spots), comparing the first model
     with gauss3_eval_approx,
  4. matches fitted to true centres with pairwise_offsets,
  5. tests the fit residuals for normality with normality_check,
  6. thins the thresholded tube to a skeleton with thin_volume,
prints a short report and draws demo.png with matplotlib (Agg, no display).

Coordinates are MATLAB's, from 1, so the numbers match the MATLAB demo's:
voxel stack[i, j, k] sits at (x, y, z) = (i + 1, j + 1, k + 1).

    python3 examples/demo.py [WORKDIR]
"""

import itertools
import os
import sys
import tempfile

import matplotlib
import numpy as np
import tifffile

import volkit

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after the backend is chosen)

DIMS = (96, 96, 40)
SXY, SZ, NOISE = 1.8, 2.6, 0.03
TRUE_CENTRES = np.array([[20.3, 18.7, 12.4], [31.6, 47.2, 20.8], [17.9, 70.4, 27.3], [34.2, 82.1, 15.6]])
FORK = (72, 48, 20)
SEGMENTS = [((60, 10, 20), FORK), (FORK, (62, 86, 12)), (FORK, (88, 84, 30))]
NEIGHBOURS = [d for d in itertools.product((-1, 0, 1), repeat=3) if d != (0, 0, 0)]


def grid():
    """x, y and z of every voxel, Fortran-ordered as the functions read them."""
    return [np.asfortranarray(a) for a in np.meshgrid(*(np.arange(1.0, n + 1) for n in DIMS), indexing="ij")]


def distance_to_segment(x, y, z, start, end):
    a = np.array(start, float)
    direction = np.array(end, float) - a
    t = ((x - a[0]) * direction[0] + (y - a[1]) * direction[1] + (z - a[2]) * direction[2]) / (direction @ direction)
    t = np.clip(t, 0, 1)
    return np.sqrt((x - a[0] - t * direction[0]) ** 2 + (y - a[1] - t * direction[1]) ** 2 +
                   (z - a[2] - t * direction[2]) ** 2)


def gaussian(x, y, z, centre):
    """A unit-peak Gaussian at every given voxel, as a flat array."""
    return volkit.gauss3_eval(x, y, z, centre, SXY, SZ).ravel("F")


def brightest_voxels(volume, count, radius):
    """The count brightest voxels (1-based), each at least radius away from the others."""
    volume = volume.copy()
    centres = []
    for _ in range(count):
        i, j, k = np.unravel_index(np.argmax(volume), volume.shape)
        centres.append((i + 1.0, j + 1.0, k + 1.0))
        volume[max(i - radius, 0):i + radius + 1, max(j - radius, 0):j + radius + 1,
               max(k - radius, 0):k + radius + 1] = -np.inf
    return np.array(centres)


def newton_step(x, y, z, data, centres):
    """One Newton step for the centres of a sum of unit-peak Gaussians fitted
    to data by least squares; each spot's own block of the Hessian and its
    gradient come from accum_derivs3, the blocks coupling two spots from
    pair_blocks3."""
    n = len(centres)
    a = np.column_stack([volkit.gauss3_eval(x, y, z, c, SXY, SZ) for c in centres])
    u = np.column_stack([(x - c[0]) / SXY ** 2 for c in centres])
    v = np.column_stack([(y - c[1]) / SXY ** 2 for c in centres])
    w = np.column_stack([(z - c[2]) / SZ ** 2 for c in centres])
    residuals = data - a.sum(axis=1)
    hessian = volkit.pair_blocks3(u, v, w, a)
    gradient = np.zeros(3 * n)
    for j in range(n):
        block = slice(3 * j, 3 * j + 3)
        g, h = volkit.accum_derivs3(u[:, j], v[:, j], w[:, j], a[:, j], residuals, SXY, SZ)
        gradient[block] = g
        hessian[block, block] = h
    return -np.linalg.solve(hessian, gradient).reshape(n, 3), residuals


def components(voxels):
    """The 26-connected pieces of a set of voxels, by flood fill."""
    left, count = set(voxels), 0
    while left:
        count += 1
        queue = [left.pop()]
        while queue:
            i, j, k = queue.pop()
            for di, dj, dk in NEIGHBOURS:
                near = (i + di, j + dj, k + dk)
                if near in left:
                    left.remove(near)
                    queue.append(near)
    return count


def skeleton_points(skeleton):
    """End points (one skeleton neighbour) and branch points (voxels whose
    neighbours fall apart into three or more pieces without them; adjacent
    ones make one branch point)."""
    voxels = set(map(tuple, np.argwhere(skeleton)))
    ends, junction = 0, []
    for voxel in voxels:
        around = [tuple(np.add(voxel, d)) for d in NEIGHBOURS if tuple(np.add(voxel, d)) in voxels]
        ends += len(around) == 1
        if len(around) >= 3 and components(around) >= 3:
            junction.append(voxel)
    return ends, components(junction)


def draw(stack, skeleton, centres, path):
    """A maximum projection along z with the skeleton and the centres over it."""
    figure, axes = plt.subplots(figsize=(6, 6))
    axes.imshow(np.nanmax(stack, axis=2).T, origin="upper", cmap="gray", extent=(0.5, 96.5, 96.5, 0.5))
    bones = np.argwhere(skeleton) + 1
    axes.plot(bones[:, 0], bones[:, 1], ".", color="tab:orange", markersize=3, label="skeleton (thin_volume)")
    axes.plot(TRUE_CENTRES[:, 0], TRUE_CENTRES[:, 1], "o", mfc="none", color="tab:green", label="true centres")
    axes.plot(centres[:, 0], centres[:, 1], "+", color="tab:red", markersize=10, label="fitted centres")
    axes.set_xlabel("x")
    axes.set_ylabel("y")
    axes.legend(loc="lower left", fontsize=8)
    axes.set_title("volkit from Python: maximum projection along z")
    figure.savefig(path, dpi=100)
    plt.close(figure)
    return path


def run(workdir):
    """Runs the demo in workdir and returns the report's numbers."""
    os.makedirs(workdir, exist_ok=True)
    rng = np.random.default_rng(11)
    print("volkit demo from Python: a synthetic stack from spots to skeleton\n")
    x, y, z = grid()
    spots = sum(gaussian(x, y, z, c) for c in TRUE_CENTRES).reshape(DIMS, order="F")
    tube = np.zeros(DIMS, bool)
    for start, end in SEGMENTS:
        tube |= distance_to_segment(x, y, z, start, end) <= 2.5
    stack = np.asfortranarray(spots + tube + NOISE * rng.standard_normal(DIMS))

    # 1. Pages of the file are slices along z; tifffile takes them first.
    path = os.path.join(workdir, "stack.tif")
    pixels = np.round(4000 + 20000 * stack).astype(np.uint16)
    tifffile.imwrite(path, np.ascontiguousarray(pixels.transpose(2, 0, 1)), imagej=True)
    geometry = np.array(volkit.tiff_stack_dims(path))
    print("1. tiff_stack_dims: %s holds %d x %d pixels x %d slices (synthesised: %d x %d x %d)"
          % (path, *geometry, *DIMS))

    # 2. Dropouts: NaN voxels, replaced by the background level.
    dropout = rng.random(DIMS) < 0.002
    stack[dropout] = np.nan
    clean = volkit.fill_nan(stack, 0)
    print("2. fill_nan: %d dropout voxels replaced by 0; NaNs left: %d"
          % (dropout.sum(), np.isnan(clean).sum()))

    # 3. Spot centres: start at the brightest voxels, then Newton steps.
    region = (x <= 48) & ~dropout
    xs, ys, zs, data = x[region], y[region], z[region], clean[region]
    centres = brightest_voxels(np.where(x <= 48, clean, 0), len(TRUE_CENTRES), 6)
    print("3. Newton fit of %d spot centres on %d voxels (widths sxy = %.1f, sz = %.1f known)"
          % (len(centres), data.size, SXY, SZ))
    exact = volkit.gauss3_eval(xs, ys, zs, centres[0], SXY, SZ)
    approx = volkit.gauss3_eval_approx(xs, ys, zs, centres[0], SXY, SZ)
    print("   gauss3_eval_approx differs from gauss3_eval by at most %.1e on the first spot"
          % np.abs(approx - exact).max())
    for iteration in range(1, 11):
        step, residuals = newton_step(xs, ys, zs, data, centres)
        centres = centres + step
        print("   step %d: largest centre move %.2e, residual sum of squares %.4f"
              % (iteration, np.abs(step).max(), (residuals ** 2).sum()))
        if np.abs(step).max() < 1e-7:
            break
    _, residuals = newton_step(xs, ys, zs, data, centres)

    # 4. Match fitted to true centres by their lateral offsets.
    dx, dy = volkit.pairwise_offsets(TRUE_CENTRES[:, :2], centres[:, :2])
    match = np.argmin(dx ** 2 + dy ** 2, axis=1)
    errors = centres[match] - TRUE_CENTRES
    print("4. pairwise_offsets: fitted centres matched to the true ones")
    print("   spot   true (x, y, z)          fitted (x, y, z)        error (x, y, z)")
    for j, (true, fitted, error) in enumerate(zip(TRUE_CENTRES, centres[match], errors), start=1):
        print("   %d    (%5.2f, %5.2f, %5.2f)   (%5.2f, %5.2f, %5.2f)   (%+.3f, %+.3f, %+.3f)"
              % (j, *true, *fitted, *error))

    # 5. Are the residuals the noise we put in?
    rejected = volkit.normality_check(np.sort(residuals), 0, NOISE, 0.05, 0)
    print("5. normality_check: residuals against N(0, %.2f^2) at the 5%% level: %s"
          % (NOISE, "normality rejected" if rejected else "consistent with normal noise"))

    # 6. The tube's skeleton.
    mask = (clean > 0.5) & (x >= 50)
    skeleton = volkit.thin_volume(mask)
    ends, branches = skeleton_points(skeleton)
    pieces = components(map(tuple, np.argwhere(skeleton)))
    print("6. thin_volume: %d tube voxels thinned to %d skeleton voxels: %d end point(s), %d branch point(s), "
          "%d piece(s)" % (mask.sum(), skeleton.sum(), ends, branches, pieces))

    picture = draw(clean, skeleton, centres, os.path.join(workdir, "demo.png"))
    print("\nPicture: %s" % picture)
    return {"geometry": geometry.tolist(), "errors": errors, "normality_rejected": rejected,
            "skeleton_voxels": int(skeleton.sum()), "end_points": ends, "branch_points": branches,
            "components": pieces, "picture": picture}


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="volkit-demo-"))
