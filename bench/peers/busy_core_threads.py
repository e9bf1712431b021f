"""Threads beside a busy core, and how soon Ctrl-C stops a call.

Part 1: each threaded function of volkit, called from Python with OpenMP's
default thread count and with one thread (set per call through OpenMP's
omp_set_num_threads, as threadpoolctl does), alternately, while one other
process spins on a processor of its own; then the same without it. Prints
the median of each and the ratio default / one thread (at most 1.0 is the
target: threads never make a call slower).

Part 2: the time from SIGINT to the KeyboardInterrupt of a long call.

Run with the build tree's package:
    PYTHONPATH=build/release/python /usr/bin/python3 bench/peers/busy_core_threads.py
"""

import ctypes
import multiprocessing
import os
import signal
import statistics
import threading
import time

import numpy as np

import volkit


def spin(cpu):
    os.sched_setaffinity(0, {cpu})
    while True:
        pass


def libgomp():
    volkit.fill_nan(np.zeros(1), 0.0)  # loads the module, and OpenMP's runtime with it
    return ctypes.CDLL("libgomp.so.1")


def cases():
    rng = np.random.default_rng(3)
    small = np.where(rng.random(10**6) < 0.1, np.nan, rng.random(10**6))
    large = np.where(rng.random(2 * 10**7) < 0.1, np.nan, rng.random(2 * 10**7))
    sample = np.sort(rng.normal(size=2 * 10**6))
    u, v, w, a = (np.asfortranarray(rng.random((2000, 300))) for _ in range(4))
    cube = np.zeros((160, 160, 160), dtype=bool, order="F")
    cube[1:-1, 1:-1, 1:-1] = True
    return [
        ("fill_nan 1e6 doubles", lambda: volkit.fill_nan(small, 0.0)),
        ("fill_nan 2e7 doubles", lambda: volkit.fill_nan(large, 0.0)),
        ("normality_check 2e6", lambda: volkit.normality_check(sample, 0.0, 1.0, 0.05, 0)),
        ("pair_blocks3 2000x300", lambda: volkit.pair_blocks3(u, v, w, a)),
        ("thin_volume 160^3 cube", lambda: volkit.thin_volume(cube)),
    ]


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def compare(gomp, default_threads, repetitions):
    for name, call in cases():
        call()
        default, one = [], []
        for _ in range(repetitions):
            gomp.omp_set_num_threads(default_threads)
            default.append(timed(call))
            gomp.omp_set_num_threads(1)
            one.append(timed(call))
        gomp.omp_set_num_threads(default_threads)
        d, o = statistics.median(default), statistics.median(one)
        print(f"  {name:26s} default {d * 1e3:9.2f} ms   one thread {o * 1e3:9.2f} ms   ratio {d / o:5.2f}")


def stop_latency(repetitions):
    cube = np.zeros((240, 240, 240), dtype=bool, order="F")
    cube[1:-1, 1:-1, 1:-1] = True
    latencies = []
    for _ in range(repetitions):
        sent = []

        def send():
            time.sleep(0.2)
            sent.append(time.perf_counter())
            os.kill(os.getpid(), signal.SIGINT)

        sender = threading.Thread(target=send)
        sender.start()
        try:
            volkit.thin_volume(cube)
        except KeyboardInterrupt:
            latencies.append(time.perf_counter() - sent[0])
        sender.join()
    return latencies


def main():
    gomp = libgomp()
    default_threads = os.cpu_count()
    print(f"cpus {os.cpu_count()}, load {os.getloadavg()}")
    spinner = multiprocessing.Process(target=spin, args=(os.cpu_count() - 1,), daemon=True)
    spinner.start()
    try:
        print("one busy core beside the calls:")
        compare(gomp, default_threads, 7)
    finally:
        spinner.terminate()
        spinner.join()
    print("no busy core:")
    compare(gomp, default_threads, 7)
    latencies = stop_latency(9)
    print(f"Ctrl-C to KeyboardInterrupt during thin_volume (240^3 cube): median {statistics.median(latencies) * 1e3:.1f} ms,"
          f" max {max(latencies) * 1e3:.1f} ms over {len(latencies)}")


if __name__ == "__main__":
    main()
