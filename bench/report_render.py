"""Rendering the benchmark report: the table, the targets and the machine."""
import os
import platform
import re
import shutil
import subprocess

from report_chart import draw as draw_chart
from report_data import NOTES, SOURCE_LABELS, TARGETS
from report_runner import BLAS_OVERRIDES, DEBIAN_PACKAGE, PYTHON, ROOT, UnknownKey, peer_environment


def seconds_text(s):
    if s < 1e-3:
        return f"{s * 1e6:.3g} µs"
    if s < 1:
        return f"{s * 1e3:.3g} ms"
    return f"{s:.3g} s"



class Report:
    def __init__(self, sources):
        self.sources = sources
        self.absent = {}  # source -> reasons its figures are missing
        self.unknown = set()  # figures a row asks for that no run produced

    def lookup(self, ref, label):
        source, key = ref
        if source not in self.sources:
            return None, "not run (--only)"
        try:
            seconds, reason = self.sources[source].lookup(key)
        except UnknownKey:
            self.unknown.add(f"{source}: {key}")
            return None, "unknown"
        if seconds is None:
            self.absent.setdefault(source, set()).add(reason if self.sources[source].reason else f"{key}: {reason}")
        return seconds, reason

    def table(self, lines):
        out = ["| function | size | toolkit: what is timed | toolkit median | peer | peer median | peer / toolkit |",
               "|---|---|---|---:|---|---:|---:|"]
        for line in lines:
            if line.toolkit[0] not in self.sources:
                continue  # not asked for (--only)
            mine, why = self.lookup(line.toolkit, f"{line.function}: {line.what}")
            mine_text = seconds_text(mine) if mine is not None else why
            for i, (label, ref) in enumerate(line.peers):
                theirs, reason = self.lookup(ref, label)
                theirs_text = seconds_text(theirs) if theirs is not None else reason
                ratio = f"{theirs / mine:.2f}" if mine and theirs is not None else "–"
                first = i == 0
                out.append(f"| {line.function if first else ''} | {line.size if first else ''} | "
                           f"{line.what if first else ''} | {mine_text if first else ''} | {label} | {theirs_text} | "
                           f"{ratio} |")
        return out

    def memory(self):
        """Peak memory of a thin_volume call: the table and its target."""
        key = "thin_volume_memory/tubes_tiled"
        if "thinning_memory" not in self.sources:
            return []
        _, why = self.lookup(("thinning_memory", key), "thin_volume memory")
        counters = self.sources["thinning_memory"].counters.get(key)
        out = ["| function | volume | peak extra memory of a call | the volume | the core's candidate lists | "
               "extra / (volume + lists) | at most one volume plus the lists |",
               "|---|---|---:|---:|---:|---:|---|"]
        if not counters:
            return out + [f"| thin_volume | tubes tiled 4x4x2 | {why} | – | – | – | – |"]
        extra, volume, lists = counters["extra_MiB"], counters["volume_MiB"], counters["lists_MiB"]
        ratio = extra / (volume + lists)
        return out + [f"| thin_volume | tubes tiled 4x4x2 (1024x1024x256) | {extra:.0f} MiB | {volume:.0f} MiB | "
                      f"{lists:.0f} MiB | {ratio:.2f} | {'yes' if ratio <= 1.01 else '**no**'} |"]

    def target_ratios(self):
        """(text, toolkit / reference or None, bound, why the ratio is missing) of every target run."""
        out = []
        for text, mine_ref, refs, bound in TARGETS:
            if mine_ref[0] not in self.sources:
                continue
            mine, why = self.lookup(mine_ref, text)
            found = [self.lookup(ref, text) for ref in refs]
            values = [s for s, _ in found if s is not None]
            if mine is None or not values:
                out.append((text, None, bound, why if mine is None else found[0][1]))
            else:
                out.append((text, mine / min(values), bound, None))
        return out

    def targets(self):
        out = ["| target | toolkit / reference | bound | met |", "|---|---:|---:|---|"]
        for text, ratio, bound, reason in self.target_ratios():
            if ratio is None:
                out.append(f"| {text} | {reason} | {bound:.2f} | – |")
            else:
                out.append(f"| {text} | {ratio:.2f} | {bound:.2f} | {'yes' if ratio <= bound else '**no**'} |")
        return out

    def chart(self, path, title):
        """Draws the targets' ratios as factors (reference / toolkit); the Markdown lines that show it."""
        rows = [(text, 1 / ratio, 1 / bound) for text, ratio, bound, _ in self.target_ratios() if ratio]
        why_not = draw_chart(path, rows, title) if rows else "no target ran"
        if why_not:
            self.absent.setdefault("chart", set()).add(why_not)
            return [f"No chart: {why_not}."]
        return [f"![Every speed target as the factor by which the toolkit is faster than its reference]"
                f"({os.path.basename(path)})"]


# The machine.

def command_output(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=60).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        return ""


def cpu_name():
    for line in command_output(["lscpu"]).splitlines():
        if line.startswith("Model name:"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def machine(build):
    cpu = cpu_name()
    flags = open("/proc/cpuinfo").read() if os.path.exists("/proc/cpuinfo") else ""
    isa = ", ".join(f for f in ("avx2", "fma", "avx512f") if re.search(rf"\b{f}\b", flags))
    memory = "unknown"
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal:"):
            memory = f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
    compiler = "unknown"
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        for line in open(cache):
            if line.startswith("CMAKE_CXX_COMPILER:"):
                path = line.split("=", 1)[1].strip()
                compiler = command_output([path, "--version"]).splitlines()[0] if path else compiler
    distribution = platform.platform()
    if os.path.exists("/etc/os-release"):
        for line in open("/etc/os-release"):
            if line.startswith("PRETTY_NAME="):
                distribution = line.split("=", 1)[1].strip().strip('"')
    benchmark = command_output(["dpkg-query", "-W", "-f=${Version}", "libbenchmark-dev"]) or "unknown"
    octave = command_output(["octave-cli", "--version"]).splitlines()[:1] if shutil.which("octave-cli") else []
    return [
        ("CPU", f"{cpu} ({isa})"),
        ("cores", f"{os.cpu_count()}, shared with other developers' work (see the load average)"),
        ("memory", memory),
        ("system", f"{distribution}, kernel {platform.release()}"),
        ("compiler", f"{compiler}; release preset (-O3 -ffp-contract=off, no -march)"),
        ("Google Benchmark", benchmark),
        ("Python", f"{PYTHON} {command_output([PYTHON, '-c', 'import sys; print(sys.version.split()[0])'])}"),
        ("Octave", octave[0] if octave else "missing: octave-cli not found"),
    ]


def python_versions():
    script = ("import importlib\n"
              "for m in ('numpy', 'scipy', 'skimage', 'tifffile'):\n"
              "    try: print(m, importlib.import_module(m).__version__)\n"
              "    except ImportError: print(m, 'missing')\n")
    versions = command_output([PYTHON, "-c", script]) if os.path.exists(PYTHON) else ""
    names = {"numpy": "NumPy", "scipy": "SciPy", "skimage": "scikit-image", "tifffile": "tifffile"}
    parts = []
    for line in versions.splitlines():
        module, version = line.split()
        parts.append(f"{names[module]} {version}" if version != "missing"
                     else f"{names[module]} missing ({DEBIAN_PACKAGE[module]} not installed)")
    return ", ".join(parts) or f"missing: {PYTHON}"


def blas_config():
    """NumPy's BLAS and kernel as the peers run it (bench/peers/blas_info.py)."""
    if not os.path.exists(PYTHON):
        return ""
    try:
        return subprocess.run([PYTHON, os.path.join(ROOT, "bench", "peers", "blas_info.py")], capture_output=True,
                              text=True, timeout=60, env=peer_environment()).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        return ""


def load_average():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def document(args, report, table, targets, chart, memory, started, load_at_start, minutes):
    """The report as Markdown lines."""
    out = [
        "# Benchmark report",
        "",
        "Written by `bash scripts/bench.sh` (`bench/report.py`); every figure below comes from one run of it.",
        "",
        "## Machine",
        "",
        "| | |",
        "|---|---|",
        *[f"| {k} | {v} |" for k, v in machine(args.build)],
        f"| Python peers | {python_versions()} |",
        f"| BLAS of the peers | {blas_config() or 'unknown'} (run without {', '.join(BLAS_OVERRIDES)}) |",
        f"| date | {started:%Y-%m-%d %H:%M} UTC; the run took {minutes:.1f} minutes |",
        f"| load average | {load_at_start} at the start, {load_average()} at the end (1, 5, 15 minutes) |",
        "",
        "## How to read it",
        "",
        f"- Toolkit figures: the median of {args.repetitions} Google Benchmark repetitions (each at least "
        f"{args.min_time} s of calls) of wall-clock time per call; the repetitions of an executable's rows "
        "run in a random order (Google Benchmark's random interleaving), so the rows compared side by side "
        f"share the machine's ups and downs. Peer figures: the median of {args.repeats} "
        "timed calls after one warm-up call (Python under `/usr/bin/python3`, Octave under `octave-cli`).",
        "- *peer / toolkit* above 1 means the toolkit is faster by that factor.",
        "- *core, warm output*: the C++ core writing into memory touched before; *end to end*: the module "
        "called through the embedded host (validation, a fresh output and its first touch), or from Octave.",
        "- The machine is shared: other developers built and tested on the same two cores during the run, so "
        "single figures can be off by tens of percent; the load average above tells how busy it was.",
        "- Left out to keep the run short: the `TIFFSetDirectory` search rows of `bench_tiffstack` "
        "(seconds per call on an unmapped 70,000-page file), the forced instruction-set rows and the "
        "(2000, 250) and (2000, 1000) sizes of `bench_pair_blocks3`. Run the executables in "
        "`build/release/bench/` by hand for those.",
        "",
        "## Table",
        "",
        *table,
        "",
        "Where a row does not compare like with like:",
        "",
        *[f"- {note}" for note in NOTES],
        "",
        "## Speed targets",
        "",
        "Each target as the factor by which the toolkit is faster than its reference (the inverse of the "
        "table's ratio), the tick at the factor the target asks for:",
        "",
        *chart,
        "",
        *targets,
        "",
        "## Memory",
        "",
        "Peak resident memory of one `thin_volume` call through the embedded host, above what the process held "
        "before it (Linux VmHWM, reset before the call), beside the peak of the core thinning the same volume in a "
        "buffer it is given: the candidate lists, the only memory the core takes.",
        "",
        *memory,
        "",
        "## Missing figures",
        "",
    ]
    if report.absent:
        for source, reasons in report.absent.items():
            out.append(f"- {SOURCE_LABELS.get(source, source)}: {'; '.join(sorted(reasons))}")
    else:
        out.append("None: every benchmark and every peer ran.")
    return out
