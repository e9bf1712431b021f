#!/usr/bin/python3
"""The benchmark report: every benchmark of bench/ and its peers side by side.

usage: /usr/bin/python3 bench/report.py [--build DIR] [--out FILE] [--repetitions N] [--repeats N]
                                        [--min-time S] [--only NAME ...]

Runs, one subsystem after the other, its Google Benchmark executable (JSON
output, N repetitions, the median of the wall-clock times) and then its
peers (bench/peers/*.py with --json under /usr/bin/python3, the Octave
script under octave-cli), on inputs generated here (TIFF stacks, thinning
volumes; the other benchmarks make their data in memory). Writes a Markdown
report: the machine, one table (function, size, the toolkit's median, each
peer's median and the ratio peer / toolkit), the speed targets with a chart
of them (bench/results_chart.png beside the report), what was missing, and
how thinning scales with the volume (bench/thinning_scaling.py, its plot
beside the report). A peer that cannot run (package not installed, Octave absent) shows
as "missing" in its row. A row naming a figure that a complete run did not
produce (a benchmark renamed on one side) stops the report with an error.
Progress goes to stderr, the raw outputs to DIR/bench-report/.

The parts: report_runner.py runs, report_data.py says what the report
shows, report_render.py writes it, report_chart.py draws its chart. scripts/bench.sh installs the peers,
builds the release tree and runs this.
"""
import argparse
import datetime
import os
import sys
import time

from report_chart import CHART_NAME
from report_data import table_lines
from report_render import Report, cpu_name, document, load_average
from report_runner import ROOT, STEPS, Runner
from thinning_scaling import run as thinning_scaling


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"),
                        help="the release build tree (default build/release)")
    parser.add_argument("--out", default=os.path.join(ROOT, "bench", "RESULTS.md"), help="the report to write")
    parser.add_argument("--repetitions", type=int, default=5, help="Google Benchmark repetitions (default 5)")
    parser.add_argument("--repeats", type=int, default=5, help="timed calls per peer case (default 5)")
    parser.add_argument("--min-time", type=float, default=0.5,
                        help="Google Benchmark's minimum seconds per repetition (default 0.5)")
    parser.add_argument("--only", nargs="+", choices=sorted(STEPS), help="run only these subsystems")
    args = parser.parse_args()

    started = datetime.datetime.now(datetime.timezone.utc)
    load_at_start = load_average()
    clock = time.monotonic()
    runner = Runner(args)
    for name, step in STEPS.items():
        if not args.only or name in args.only:
            step(runner)
    scaling = thinning_scaling(runner.run, runner.build, runner.log) if not args.only or "thinning" in args.only else []
    minutes = (time.monotonic() - clock) / 60

    report = Report(runner.sources)
    table = report.table(table_lines())
    targets = report.targets()
    chart = report.chart(os.path.join(os.path.dirname(os.path.abspath(args.out)), CHART_NAME),
                         f"Speed targets, {started:%Y-%m-%d} ({cpu_name()})")
    memory = report.memory()
    if report.unknown:
        print("report: these rows name figures that no run produced (renamed benchmark or peer case?); "
              "fix bench/report_data.py:", file=sys.stderr)
        for name in sorted(report.unknown):
            print(f"  {name}", file=sys.stderr)
        sys.exit(1)
    out = document(args, report, table, targets, chart, memory, started, load_at_start, minutes) + scaling
    with open(args.out, "w") as f:
        f.write("\n".join(out) + "\n")
    print(f"report: wrote {args.out} in {minutes:.1f} minutes", file=sys.stderr)


if __name__ == "__main__":
    main()
