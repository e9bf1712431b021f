"""Running the benchmarks and their peers for bench/report.py.

Each run fills one named source: a dict from a key (a Google Benchmark name,
or a peer's (case, size)) to median seconds, or the reason it has none. The
steps run one subsystem after the other, each subsystem's benchmark right
before its peers, so both see the same machine.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"  # Debian's, where the peers' packages live
# Settings that hold a peer's BLAS back from its processor's own kernel:
# OpenBLAS's forced core type and cache size (set on the test machines so that
# the tests' BLAS-backed peers behave alike everywhere) and NVPL BLAS's forced
# CPU type. Every peer command runs without them, as a user's NumPy or Octave
# would; the toolkit's benchmarks and the tests keep the environment as it is.
BLAS_OVERRIDES = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE", "NVPL_BLAS_DEBUG_CPU_TYPE")


def peer_environment(extra=None):
    """The environment of a peer command: ours without BLAS_OVERRIDES, plus extra."""
    env = {name: value for name, value in os.environ.items() if name not in BLAS_OVERRIDES}
    env.update(extra or {})
    return env


DEBIAN_PACKAGE = {"numpy": "python3-numpy", "scipy": "python3-scipy", "skimage": "python3-skimage",
                  "tifffile": "python3-tifffile", "dask": "python3-dask", "distributed": "python3-distributed"}


class UnknownKey(Exception):
    """A row names a figure that a complete run did not produce: a benchmark or
    peer case renamed on one side only."""


class Source:
    def __init__(self, values=None, reason=None, errors=None, failure=None):
        self.values = values or {}
        self.reason = reason  # no figures at all, and why
        self.errors = errors or {}  # per key: the benchmark's own error
        self.failure = failure  # the run ended badly after some figures
        self.counters = {}  # per key: the user counters of a Google Benchmark figure

    def lookup(self, key):
        """(seconds, None), (None, why there is no figure), or UnknownKey."""
        if key in self.values:
            return self.values[key], None
        if self.reason:
            return None, self.reason
        if key in self.errors:
            return None, "failed: " + self.errors[key]
        if self.failure:
            return None, self.failure
        raise UnknownKey(key)


class Runner:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.bench_dir = os.path.join(self.build, "bench")
        self.inputs = os.path.join(self.build, "bench-inputs")
        self.raw = os.path.join(self.build, "bench-report")
        os.makedirs(self.inputs, exist_ok=True)
        os.makedirs(self.raw, exist_ok=True)
        self.sources = {}
        self.importable = {}
        self.peer_info = {}
        self.made = {}  # inputs written once per run, shared by the steps

    def log(self, text):
        print(text, file=sys.stderr, flush=True)

    def save_raw(self, name, text):
        with open(os.path.join(self.raw, name.replace("/", "_") + ".txt"), "w") as f:
            f.write(text)

    def run(self, name, command, env=None, timeout=1200):
        """Runs a command (in env, a whole environment, or in ours), logs its
        duration, keeps its output; (stdout, failure reason)."""
        start = time.monotonic()
        self.log(f"== {name}: {' '.join(command)}")
        try:
            done = subprocess.run(command, cwd=ROOT, capture_output=True, text=True, timeout=timeout,
                                  env=env)
        except (OSError, subprocess.TimeoutExpired) as error:
            self.log(f"   failed: {error}")
            return "", f"failed: {error}"
        self.save_raw(name, done.stdout + "\n--- stderr\n" + done.stderr)
        self.log(f"   {time.monotonic() - start:.1f} s")
        if done.returncode != 0:
            lines = [line for line in done.stderr.splitlines() if line.strip()]
            return done.stdout, f"failed (exit {done.returncode}): {lines[-1] if lines else ''}"
        return done.stdout, None

    # Google Benchmark executables -------------------------------------------

    def gbench(self, name, exe, filter_, extra=(), repetitions=None):
        repetitions = repetitions or self.args.repetitions
        path = os.path.join(self.bench_dir, exe)
        if not os.path.exists(path):
            self.sources[name] = Source(reason=f"failed: {exe} not built")
            return
        # The repetitions of all the executable's rows run in a random order,
        # so that a drift in the machine's speed (a busy neighbour, an
        # unscheduled core) falls on the rows compared side by side alike.
        interleaved = ["--benchmark_enable_random_interleaving=true"] if repetitions > 1 else []
        command = [path, f"--benchmark_filter={filter_}", f"--benchmark_repetitions={repetitions}",
                   "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
                   f"--benchmark_min_time={self.args.min_time}", *interleaved, *extra]
        out, failure = self.run(name, command)
        source = Source()
        try:
            benchmarks = json.loads(out)["benchmarks"]
        except (ValueError, KeyError):
            self.sources[name] = Source(reason=failure or "failed: no JSON output")
            return
        for b in benchmarks:
            key = plain_run_name(b["run_name"])
            if b.get("error_occurred"):
                source.errors[key] = b.get("error_message", "error")
                continue
            wanted = b.get("aggregate_name") == "median" if repetitions > 1 else b.get("run_type") == "iteration"
            if wanted:
                scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
                source.values[key] = b["real_time"] * scale
                source.counters[key] = {k: v for k, v in b.items() if isinstance(v, (int, float))}
        if failure and not source.values:
            source.reason = failure
        else:
            source.failure = failure
        self.sources[name] = source

    # Peers ------------------------------------------------------------------

    def missing_modules(self, modules, env=None):
        missing = []
        for module in modules:
            if module not in self.importable:
                self.importable[module] = os.path.exists(PYTHON) and subprocess.run(
                    [PYTHON, "-c", f"import {module}"], capture_output=True,
                    env=peer_environment(env)).returncode == 0
            if not self.importable[module]:
                missing.append(DEBIAN_PACKAGE.get(module, module))
        return missing

    def read_peer_json(self, name, out, failure):
        for line in reversed(out.splitlines()):
            if line.startswith("{"):
                try:
                    document = json.loads(line)
                    rows = document["rows"]
                except (ValueError, KeyError):
                    continue
                self.peer_info[name] = document.get("info", {})
                return Source(values={(r["case"], r["size"]): r["median_s"] for r in rows}, failure=failure)
        return Source(reason=failure or "failed: no JSON output")

    def python_peer(self, name, script, arguments, modules, env=None):
        if not os.path.exists(PYTHON):
            self.sources[name] = Source(reason=f"missing: {PYTHON} (Debian python3)")
            return
        missing = self.missing_modules(modules, env)
        if missing:
            self.sources[name] = Source(reason="missing: " + ", ".join(missing) + " not installed")
            self.log(f"== {name}: missing {', '.join(missing)}")
            return
        out, failure = self.run(name, [PYTHON, os.path.join(ROOT, "bench", "peers", script), "--json",
                                       *map(str, arguments)], env=peer_environment(env))
        self.sources[name] = self.read_peer_json(name, out, failure)

    def octave_peer(self, name, function, arguments, env=None):
        octave = shutil.which("octave-cli")
        if not octave:
            self.sources[name] = Source(reason="missing: octave-cli not found (Debian octave)")
            self.log(f"== {name}: missing octave-cli")
            return
        quoted = ", ".join("'%s'" % a if isinstance(a, str) else str(a) for a in arguments)
        out, failure = self.run(name, [octave, "-q", "--no-history", "--no-gui", "--eval",
                                       f"addpath('{ROOT}/bench/peers'); {function}({quoted})"],
                              env=peer_environment(env))
        self.sources[name] = self.read_peer_json(name, out, failure)

def plain_run_name(run_name):
    """A benchmark's name without the settings Google Benchmark appends."""
    return "/".join(part for part in run_name.split("/")
                    if part != "real_time" and not re.match(r"(iterations|min_time|repeats|threads):", part))


# What runs, subsystem by subsystem.

def run_gaussian(r):
    r.gbench("gaussian", "bench_gaussian", ".")
    r.python_peer("py_gaussian", "gaussian_fit.py", ["--repeats", r.args.repeats], ["numpy"])


def run_normality(r):
    r.gbench("normality", "bench_normality", ".")
    r.python_peer("py_normality", "normality.py", ["--repeats", r.args.repeats], ["numpy", "scipy"])


def make_stacks(r):
    """The TIFF stacks of tiffstack_fixture, written once per run; (folder, failure)."""
    if "stacks" not in r.made:
        stacks = os.path.join(r.inputs, "stacks")
        _, failure = r.run("tiffstack_fixture", [os.path.join(r.bench_dir, "tiffstack_fixture"), stacks])
        r.made["stacks"] = (stacks, failure)
    return r.made["stacks"]


def make_volumes(r):
    """The thinning volumes of thinning_volumes.py, written once per run; (folder, failure)."""
    if "volumes" not in r.made:
        volumes = os.path.join(r.inputs, "thinning_volumes")
        missing = r.missing_modules(["numpy", "scipy"])
        if missing:
            failure = "failed: no volumes (" + ", ".join(missing) + " not installed)"
        else:
            _, failure = r.run("thinning_volumes",
                               [PYTHON, os.path.join(ROOT, "bench", "thinning_volumes.py"), volumes])
        r.made["volumes"] = (volumes, failure)
    return r.made["volumes"]


def run_tiffstack(r):
    stacks, failure = make_stacks(r)
    if failure:
        r.sources["tiffstack"] = r.sources["py_tiffstack"] = Source(reason=f"failed: no stacks ({failure})")
        return
    # The TIFFSetDirectory searches are left out: seconds per call unmapped.
    r.gbench("tiffstack", "bench_tiffstack", "^BM_(countStackSlices|readStackGeometry|TIFFNumberOfDirectories)/",
             [f"--stacks={stacks}"])
    r.python_peer("py_tiffstack", "tiffstack.py", [stacks, max(r.args.repeats, 5)], ["tifffile"])


def run_thinning(r):
    volumes, failure = make_volumes(r)
    if failure:
        for name in ("thinning", "thinning_reference", "thinning_memory", "py_thinning"):
            r.sources[name] = Source(reason=failure)
        return
    r.gbench("thinning", "bench_thinning", "^thin_fast/", [f"--volumes={volumes}"])
    # The straightforward driver takes seconds per volume: three runs.
    r.gbench("thinning_reference", "bench_thinning", "^thin_reference/", [f"--volumes={volumes}"],
             repetitions=min(3, r.args.repetitions))
    # Peak memory does not vary between runs: one call of several seconds.
    r.gbench("thinning_memory", "bench_thinning", "^thin_volume_memory/", [f"--volumes={volumes}"], repetitions=1)
    r.python_peer("py_thinning", "thinning.py", ["--volumes", volumes, "--repeats", r.args.repeats],
                  ["numpy", "scipy", "skimage"])


def run_pair_blocks3(r):
    r.gbench("pair_blocks3", "bench_pair_blocks3",
             "^BM_pair_blocks3_(fill|fill_one_thread|module)/M:(2000/N:100|2000/N:500|500/N:1500)(/real_time)?$")
    for threads in (1, 2):
        r.python_peer(f"py_pair_blocks3_{threads}", "pair_blocks3.py", ["--repeats", r.args.repeats], ["numpy"],
                      env={"OPENBLAS_NUM_THREADS": str(threads), "OMP_NUM_THREADS": str(threads)})


def run_offsets_nanfill(r):
    r.gbench("offsets", "bench_offsets", ".")
    r.python_peer("py_offsets", "offsets.py", ["--repeats", r.args.repeats], ["numpy"])
    r.gbench("nanfill", "bench_nanfill", ".")
    r.python_peer("py_nanfill", "nanfill.py", ["--repeats", r.args.repeats], ["numpy"])
    # The .oct modules an Octave user gets by default, and the .mex modules of
    # build_mex; each with and without glibc's malloc on transparent huge
    # pages, as the modules' help advises for large arrays.
    huge = {"GLIBC_TUNABLES": "glibc.malloc.hugetlb=1"}
    for source, folder, env in (("octave", "oct", None), ("octave_huge", "oct", huge),
                                ("octave_mex", "octave", None), ("octave_mex_huge", "octave", huge)):
        r.octave_peer(source, "offsets_nanfill", [os.path.join(r.build, folder), r.args.repeats, "json"], env=env)


def run_python(r):
    """volkit from Python (the build tree's package) beside its Python peers,
    on the same stacks and volumes as the other steps."""
    stacks, stacks_failure = make_stacks(r)
    volumes, volumes_failure = make_volumes(r)
    if stacks_failure or volumes_failure:
        r.sources["python"] = Source(reason=f"failed: no inputs ({stacks_failure or volumes_failure})")
        return
    r.python_peer("python", "volkit_python.py",
                  ["--volumes", volumes, "--stacks", stacks, "--repeats", r.args.repeats],
                  ["numpy", "scipy", "skimage", "tifffile"], env={"PYTHONPATH": os.path.join(r.build, "python")})


def run_dask(r):
    # volkit from the build tree, the batch example from examples/.
    r.python_peer("py_dask", "dask_layer.py", ["--repeats", r.args.repeats],
                  ["numpy", "scipy", "tifffile", "dask", "distributed", "volkit"],
                  env={"PYTHONPATH": os.path.join(r.build, "python")})


STEPS = {"gaussian": run_gaussian, "normality": run_normality, "tiffstack": run_tiffstack,
         "thinning": run_thinning, "pair_blocks3": run_pair_blocks3, "offsets_nanfill": run_offsets_nanfill,
         "python": run_python, "dask": run_dask}
