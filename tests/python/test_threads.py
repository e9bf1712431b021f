"""Calls from several Python threads at once (each core running with the
GIL released) give the same bits as the same calls one after another; the
thread count that OMP_NUM_THREADS and threadpoolctl set takes effect, and
small inputs stay on the calling thread."""

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import volkit


def calls():
    rng = np.random.default_rng(11)
    volume = rng.random((40, 30, 20)) < 0.6
    x, y, z = (rng.uniform(-4, 4, 20000) for _ in range(3))
    data = np.where(rng.random((300, 200)) < 0.2, np.nan, rng.random((300, 200)))
    sample = np.sort(rng.normal(size=5000))
    return [
        lambda: volkit.thin_volume(volume),
        lambda: volkit.gauss3_eval(x, y, z, [0.1, 0.2, 0.3], 1.3, 2.1),
        lambda: volkit.gauss3_eval_approx(x, y, z, [0.1, 0.2, 0.3], 1.3, 2.1),
        lambda: volkit.accum_derivs3(x, y, z, x, y, 1.3, 2.1),
        lambda: volkit.fill_nan(data, -1.0),
        lambda: volkit.pairwise_offsets(data[:, :2], data[:150, 2:4]),
        lambda: volkit.normality_check(sample, 0.0, 1.0, 0.05, 0),
    ]


def as_bytes(result):
    results = result if isinstance(result, tuple) else (result,)
    return [np.asarray(r).tobytes(order="F") for r in results]


def test_threads_give_the_same_bits_as_one_after_another():
    functions = calls()
    serial = [as_bytes(f()) for f in functions]
    rounds = 6
    with ThreadPoolExecutor(max_workers=4) as pool:
        concurrent = list(pool.map(lambda f: as_bytes(f()), functions * rounds))
    assert concurrent == serial * rounds


# The thread count: helpers are threads of the process (each module has its
# own), started by the first call that shares its work and kept after; each
# case runs in a fresh process and reports how many threads the process
# has after its calls.
THREAD_COUNT = """
import os, sys
import numpy as np
import volkit
volkit.fill_nan(np.zeros(1), 0.0)  # loads the module, and OpenMP's runtime, which threadpoolctl then finds
before = len(os.listdir("/proc/self/task"))
{calls}
print(len(os.listdir("/proc/self/task")) - before)
"""

LARGE = "volkit.fill_nan(np.full(10**6, np.nan), 0.0)"  # 8 MB: shared from 4 MiB on


def helpers_started(calls, **environment):
    env = dict(os.environ, **environment)
    result = subprocess.run([sys.executable, "-c", THREAD_COUNT.format(calls=calls)], env=env,
                            capture_output=True, text=True, check=True)
    return int(result.stdout.split()[-1])


needs_proc = pytest.mark.skipif(not os.path.isdir("/proc/self/task"), reason="counts threads in /proc")


@needs_proc
@pytest.mark.parametrize("calls, environment, expected", [
    # small inputs stay on the calling thread
    ("volkit.fill_nan(np.full(1000, np.nan), 0.0)", {"OMP_NUM_THREADS": "4"}, 0),
    ("volkit.normality_check(np.linspace(-3, 3, 1000), 0.0, 1.0, 0.05, 0)", {"OMP_NUM_THREADS": "4"}, 0),
    # large ones take OpenMP's count, the caller included (only the fill_nan
    # module's helpers: each module has its own)
    (LARGE, {"OMP_NUM_THREADS": "4"}, 3),
    (LARGE, {"OMP_NUM_THREADS": "1"}, 0),
    # per call, through threadpoolctl
    ("import threadpoolctl\nwith threadpoolctl.threadpool_limits(1, user_api='openmp'):\n    " + LARGE, {"OMP_NUM_THREADS": "4"}, 0),
    ("import threadpoolctl\nwith threadpoolctl.threadpool_limits(2, user_api='openmp'):\n    " + LARGE, {"OMP_NUM_THREADS": "4"}, 1),
    # helpers are kept and serve the module's next calls
    (LARGE + "\n" + LARGE + "\n" + LARGE, {"OMP_NUM_THREADS": "4"}, 3),
])
def test_the_thread_count_setting_takes_effect(calls, environment, expected):
    pytest.importorskip("threadpoolctl")
    assert helpers_started(calls, **environment) == expected
