"""volkit on Dask: what the Dask layer costs and what two worker processes give.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/peers/dask_layer.py [--stacks N] [--repeats R] [--json]

Cases (with --json: the rows of bench/peers/peer_output.py):
- batch / "N stacks, workers=W": examples/batch_stacks.py's run_batch over a
  folder of N generated 128x128x48 stacks on a LocalCluster of W worker
  processes (one thread each), W = 1 and 2, the cluster started beforehand.
- task / "1 sample": per task, volkit.dask.gauss3_eval over 1000 samples in
  1000 chunks on a LocalCluster of 2 processes, against direct_call / "1
  sample", one volkit.gauss3_eval call on one sample.
- chunked_fill_nan / "N doubles, chunks of C": volkit.dask.fill_nan stored
  chunk by chunk (da.store, threaded scheduler) into an array in memory,
  against in_memory_fill_nan, one volkit.fill_nan call on the whole array.
"""
import argparse
import os
import sys
import tempfile

import numpy as np

import peer_output

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stacks", type=int, default=16)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--count", type=int, default=50_000_000, help="doubles of the chunked fill_nan")
    peer_output.add_json_flag(parser)
    args = parser.parse_args()

    import dask
    import dask.array as da
    from dask.distributed import Client, LocalCluster

    import batch_stacks
    import volkit
    import volkit.dask

    rows = []

    def report(case, size, seconds, per=1):
        rows.append(peer_output.row(case, size, [s / per for s in seconds]))
        if not args.json:
            print(f"{case:22s} {size:32s} {min(seconds) / per * 1e3:10.4f} ms (min of {len(seconds)})")

    with tempfile.TemporaryDirectory() as folder:
        paths = batch_stacks.write_test_folder(folder, args.stacks, shape=(128, 128, 48))
        for workers in (1, 2):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              dashboard_address=":0") as cluster, Client(cluster) as client:
                batch_stacks.run_batch(client, paths[:workers], progress=False)  # workers warm
                report("batch", f"{args.stacks} stacks, workers={workers}",
                       peer_output.seconds_of(lambda: batch_stacks.run_batch(client, paths, progress=False), args.repeats))
                if workers == 2:
                    tasks = 1000
                    x = da.from_array(np.linspace(-3, 3, tasks), chunks=1)
                    v = volkit.dask.gauss3_eval(x, x, x, [0.0, 0.0, 0.0], 1.0, 2.0)
                    report("task", "1 sample", peer_output.seconds_of(lambda: v.compute(), args.repeats), per=tasks)

    one = np.array([0.5])
    calls = 10000
    report("direct_call", "1 sample",
           peer_output.seconds_of(lambda: [volkit.gauss3_eval(one, one, one, [0.0, 0.0, 0.0], 1.0, 2.0) for _ in range(calls)],
                 args.repeats), per=calls)

    rng = np.random.default_rng(1)
    x = rng.random(args.count)
    x[rng.random(args.count) < 0.01] = np.nan
    chunk = args.count // 10
    size = f"{args.count} doubles, chunks of {chunk}"
    out = np.empty_like(x)
    chunked = volkit.dask.fill_nan(da.from_array(x, chunks=chunk), 0.0)
    with dask.config.set(scheduler="threads"):
        report("chunked_fill_nan", size, peer_output.seconds_of(lambda: da.store(chunked, out), args.repeats))
    report("in_memory_fill_nan", size, peer_output.seconds_of(lambda: volkit.fill_nan(x, 0.0), args.repeats))
    assert np.array_equal(out, volkit.fill_nan(x, 0.0).ravel())

    if args.json:
        peer_output.emit("dask", rows, dask=dask.__version__)


if __name__ == "__main__":
    main()
