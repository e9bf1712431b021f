"""Calls from several Python threads at once (each core running with the
GIL released) give the same bits as the same calls one after another."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np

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
