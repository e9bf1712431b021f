#!/usr/bin/python3
"""How thin_volume's time grows with the volume, beside scikit-image's
skeletonize_3d: seconds per object voxel and per volume voxel from 64^3 to
2048 x 2048 x 128, on dense and on sparse volumes.

usage: /usr/bin/python3 bench/thinning_scaling.py [--build DIR] [--png FILE]

  dense   thresholded smoothed noise, about 30 % object (one periodic tile,
          repeated: the same texture at every size)
  sparse  random tubes of radius 3, about 0.2 % object, like neurites or
          vessels in a microscopy stack

The toolkit is timed through bench_thinning --scaling (thin_volume called
through the embedded host, beside a fresh array plus a copy of the volume);
scikit-image here, on the same volumes, up to the sizes where it takes
seconds. Writes the plot (matplotlib, Agg) to --png and prints the report's
section in Markdown. bench/report.py calls run() with its runner.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

from thinning_volumes import blob_field, clear_outer_layer, save_volume, tube_network, write_all  # noqa: E402

SLICES = 128
SIDES = (64, 128, 256, 512, 1024, 2048)  # 64 and 128 are cubes
SKIMAGE_MAX_VOXELS = {"dense": 512 * 512 * 128, "sparse": 1024 * 1024 * 128}
PNG = os.path.join(HERE, "thinning_scaling.png")
# On sparse volumes from this size on (2048 x 2048 x 128), a call may take at
# most this many times a copy of the volume (huge pages, as the embedded host
# allocates); smaller copies fit the caches.
SPARSE_TARGET_FROM = 2048 * 2048 * 128
SPARSE_COPY_BOUND = 2.5


def shape_of(side):
    return (side, side, side if side <= SLICES else SLICES)


def name_of(kind, shape):
    return f"{kind}_{shape[0]:04d}x{shape[1]:04d}x{shape[2]:03d}"


def make(kind, shape):
    if kind == "dense":
        return clear_outer_layer(blob_field(shape, 21))
    return clear_outer_layer(tube_network(shape, (3.0, 3.0), 0.002, 22))


def write_volumes(directory):
    """Writes the missing volumes; {name: (kind, shape, object voxels)}."""
    os.makedirs(directory, exist_ok=True)
    cases = {}
    for kind in ("dense", "sparse"):
        for side in SIDES:
            shape = shape_of(side)
            name = name_of(kind, shape)
            path = os.path.join(directory, name + ".vol")
            count_path = path + ".objects"
            if not os.path.exists(count_path):
                volume = make(kind, shape)
                save_volume(path, volume)
                with open(count_path, "w") as f:
                    f.write(str(int(volume.sum())))
            with open(count_path) as f:
                cases[name] = (kind, shape, int(f.read()))
    return cases


def load(path):
    with open(path, "rb") as f:
        shape = tuple(int(n) for n in np.frombuffer(f.read(24), dtype="<i8"))
        return np.frombuffer(f.read(), dtype=np.uint8).reshape(shape, order="F").astype(bool)


def toolkit_seconds(run, bench, directory):
    """{(benchmark, name): median seconds} of thin_call and copy_call; run(name,
    command) returns (stdout, failure) as report_runner.Runner.run does."""
    seconds = {}
    # A sparse repetition times calls for at least a second, so that a short
    # burst of other work on the shared machine moves its mean less (at 0.2
    # s, a 2048 x 2048 x 128 repetition was one call); a dense one, seconds
    # per call on the largest volumes, times one repetition.
    for kind, repetitions, min_time in (("sparse", 5, 1.0), ("dense", 1, 0.2)):
        out, failure = run(f"thinning_scaling_{kind}",
                           [bench, f"--volumes={os.path.join(directory, '..', 'thinning_volumes')}",
                            f"--scaling={directory}", f"--benchmark_filter=^(thin|copy)_call/{kind}_",
                            f"--benchmark_repetitions={repetitions}", f"--benchmark_min_time={min_time}",
                            # calls and copies in a random order, as report_runner.gbench runs its rows
                            "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"])
        if failure:
            return seconds, failure
        for b in json.loads(out)["benchmarks"]:
            wanted = "median" if repetitions > 1 else None
            if b.get("aggregate_name") == wanted or (wanted is None and b.get("run_type") == "iteration"):
                benchmark, name = b["run_name"].split("/")[:2]
                seconds[(benchmark, name)] = b["real_time"] * 1e-3  # milliseconds
    return seconds, None


def skimage_seconds(directory, cases, log):
    try:
        from skimage.morphology import skeletonize_3d
    except ImportError as error:
        return {}, f"scikit-image missing ({error})"
    seconds = {}
    for name, (kind, shape, _) in cases.items():
        voxels = shape[0] * shape[1] * shape[2]
        if voxels > SKIMAGE_MAX_VOXELS[kind]:
            continue
        volume = load(os.path.join(directory, name + ".vol"))
        runs = []
        for _ in range(3 if voxels <= 2 ** 24 else 1):
            start = time.perf_counter()
            skeletonize_3d(volume)
            runs.append(time.perf_counter() - start)
        seconds[name] = statistics.median(runs)
        log(f"   skeletonize_3d {name}: {seconds[name]:.3f} s")
    return seconds, None


def plot(cases, toolkit, skimage, png):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (per_object, per_voxel) = plt.subplots(1, 2, figsize=(11, 4.2))
    for kind, colour in (("dense", "tab:blue"), ("sparse", "tab:orange")):
        names = sorted((n for n, c in cases.items() if c[0] == kind), key=lambda n: np.prod(cases[n][1]))
        for label, style, value in (("thin_volume", "-o", lambda n: toolkit.get(("thin_call", n))),
                                    ("skeletonize_3d", "--s", lambda n: skimage.get(n)),
                                    ("copy of the volume", ":^", lambda n: toolkit.get(("copy_call", n)))):
            points = [(np.prod(cases[n][1]), cases[n][2], value(n)) for n in names if value(n) is not None]
            if not points:
                continue
            voxels, objects, seconds = map(np.array, zip(*points))
            if label != "copy of the volume":
                per_object.plot(voxels, seconds / objects * 1e9, style, color=colour, label=f"{label}, {kind}")
            per_voxel.plot(voxels, seconds / voxels * 1e9, style, color=colour, label=f"{label}, {kind}")
    for axes, title in ((per_object, "time per object voxel"), (per_voxel, "time per voxel of the volume")):
        axes.set_xscale("log")
        axes.set_yscale("log")
        axes.set_xlabel("voxels in the volume")
        axes.set_ylabel("ns")
        axes.set_title(title)
        axes.grid(True, which="both", alpha=0.3)
    per_voxel.legend(fontsize=7)
    fig.suptitle("thin_volume and scikit-image's skeletonize_3d: dense (30 % object) and sparse (0.2 %) volumes")
    fig.tight_layout()
    fig.savefig(png, dpi=110)
    plt.close(fig)


def section(cases, toolkit, skimage, failure, png):
    out = ["", "## Thinning: how the time scales", ""]
    if failure:
        return out + [f"Not measured: {failure}."]
    out += [f"![thinning scaling]({os.path.basename(png)})", "",
            "`thin_volume` called through the embedded host (fresh output included) and scikit-image's "
            "`skeletonize_3d` on volumes of 64^3 to 2048 x 2048 x 128 voxels (`bench/thinning_scaling.py`): "
            "dense volumes of smoothed noise (30 % object) and sparse volumes of random tubes of radius 3 "
            "(0.2 % object). *copy* is a fresh logical array of the same size with the volume copied into it, "
            "in the same host: the least that any call returning a new volume pays. Sparse figures: the "
            "median of 5 repetitions of at least 1 s of calls each, calls and copies in a random order; dense "
            "figures: one repetition. Blank: not run (seconds to minutes).", "",
            "| volume | voxels | object | thin_volume | ns / object voxel | ns / voxel | copy | thin / copy "
            "| skeletonize_3d | thin / skimage |",
            "|---|---|---|---|---|---|---|---|---|---|"]
    for name in sorted(cases, key=lambda n: (cases[n][0], np.prod(cases[n][1]))):
        kind, shape, objects = cases[name]
        voxels = int(np.prod(shape))
        thin, copy, sk = toolkit.get(("thin_call", name)), toolkit.get(("copy_call", name)), skimage.get(name)
        cell = lambda s: f"{s * 1e3:.1f} ms" if s is not None else ""
        out.append(f"| {kind} {'x'.join(map(str, shape))} | {voxels:,} | {100 * objects / voxels:.2f} % | "
                   f"{cell(thin)} | {thin / objects * 1e9:.0f} | {thin / voxels * 1e9:.2f} | {cell(copy)} | "
                   f"{thin / copy:.2f} | {cell(sk)} | {f'{thin / sk:.3f}' if sk else ''} |"
                   if thin is not None and copy is not None else
                   f"| {kind} {'x'.join(map(str, shape))} | {voxels:,} | | not measured | | | | | {cell(sk)} | |")
    ratios = {name: toolkit[("thin_call", name)] / toolkit[("copy_call", name)] for name, (kind, shape, _) in cases.items()
              if kind == "sparse" and np.prod(shape) >= SPARSE_TARGET_FROM
              and ("thin_call", name) in toolkit and ("copy_call", name) in toolkit}
    if ratios:
        worst = max(ratios, key=ratios.get)
        out += ["", f"Target: on sparse volumes of {SPARSE_TARGET_FROM:,} voxels and more, a call takes at most "
                    f"{SPARSE_COPY_BOUND}x the copy. Largest ratio {ratios[worst]:.2f} ({worst}): "
                    f"{'met' if ratios[worst] <= SPARSE_COPY_BOUND else '**not met**'}."]
    return out


def run(run_command, build, log, png=PNG):
    """Measures, plots and returns the report's section (Markdown lines)."""
    directory = os.path.join(build, "bench-inputs", "thinning_scaling")
    cases = write_volumes(directory)
    toolkit, failure = toolkit_seconds(run_command, os.path.join(build, "bench", "bench_thinning"), directory)
    skimage, sk_failure = skimage_seconds(directory, cases, log)
    if sk_failure:
        log(f"   skeletonize_3d: {sk_failure}")
    lines = section(cases, toolkit, skimage, failure, png)
    if not failure:
        try:
            plot(cases, toolkit, skimage, png)
        except ImportError as error:
            lines[3] = f"(No plot: matplotlib missing, {error}.)"
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--png", default=PNG)
    args = parser.parse_args()
    log = lambda text: print(text, file=sys.stderr, flush=True)

    def run_command(name, command):
        log(f"== {name}")
        done = subprocess.run(command, capture_output=True, text=True)
        return done.stdout, (f"failed: {done.stderr.strip()[-300:]}" if done.returncode else None)

    write_all(os.path.join(args.build, "bench-inputs", "thinning_volumes"))  # bench_thinning reads them too
    print("\n".join(run(run_command, os.path.abspath(args.build), log, args.png)))


if __name__ == "__main__":
    main()
