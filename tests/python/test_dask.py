"""volkit.dask and the batch example on a LocalCluster of two worker processes:
chunked results equal to the in-memory call bit for bit, the errors for
chunked inputs where no split keeps the bits, and a batch that loses a worker
process in its middle."""

import csv
import os
import signal
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import dask.array as da
import dask.distributed as distributed
import numpy as np
import pytest

import volkit
import volkit.dask as vd

# The workers are started after this, with this path: they import the example too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
import batch_stacks  # noqa: E402


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as c:
        yield c


def compute(client, *arrays):
    return client.gather(client.compute(list(arrays)))


def assert_same_bits(got, expected):
    expected = np.asarray(expected)
    assert got.dtype == expected.dtype and got.shape == expected.shape
    assert got.tobytes(order="F") == expected.tobytes(order="F")


def awkward_values(shape, dtype, seed):
    """Normal values with NaNs of both signs, a NaN with a payload, a signalling
    NaN, infinities, -0 and a subnormal among them."""
    flat = np.random.default_rng(seed).standard_normal(int(np.prod(shape))).astype(dtype)
    flat[[1, 4, 9, 16, 25, 36]] = [np.nan, -np.nan, np.inf, -np.inf, -0.0, np.finfo(dtype).smallest_subnormal]
    bits = flat.view(np.uint64 if dtype == np.float64 else np.uint32)
    bits[50] = np.array(np.nan, dtype).view(bits.dtype) | bits.dtype.type(0x15)
    bits[55] = np.array(np.inf, dtype).view(bits.dtype) | bits.dtype.type(1)
    return np.asfortranarray(flat.reshape(shape, order="F"))


# Chunkings of a 5x4x3 array: single elements, uneven, one chunk.
CHUNKINGS = [1, ((2, 3), (1, 3), (2, 1)), ((4, 1), (4,), (1, 1, 1)), -1]


@pytest.mark.parametrize("dtype", [np.float64, np.float32])
@pytest.mark.parametrize("chunks", CHUNKINGS)
def test_fill_nan_any_chunking(client, dtype, chunks):
    x = awkward_values((5, 4, 3), dtype, seed=1)
    for v in (2.5, np.float32(-1), np.array(np.nan, dtype)):
        y = vd.fill_nan(da.from_array(x, chunks=chunks), v)
        assert y.chunks == da.from_array(x, chunks=chunks).chunks
        assert_same_bits(compute(client, y)[0], volkit.fill_nan(x, v))


@pytest.mark.parametrize("function", ["gauss3_eval", "gauss3_eval_approx"])
def test_gaussian_any_chunking(client, function):
    rng = np.random.default_rng(2)
    m = 23
    # X and Y M-by-2, Z a column that broadcasts against them.
    x = np.asfortranarray(rng.uniform(-4, 4, (m, 2)))
    y = rng.uniform(-4, 4, (m, 2))
    z = rng.uniform(-6, 6, (m, 1))
    x[3, 0], y[4, 1], z[5, 0] = np.nan, np.inf, -0.0
    c, sxy, sz = np.array([0.5, -0.25, 1.0]), 1.3, 2.1
    expected = getattr(volkit, function)(x, y, z, c, sxy, sz)
    for x_chunks, y_chunks, z_chunks in [(1, 1, 1), (((5, 17, 1), (1, 1)), ((9, 14), 1), ((10, 13), 1)),
                                         ((7, 1), -1, 4), (-1, -1, -1)]:
        got = getattr(vd, function)(da.from_array(x, chunks=x_chunks), da.from_array(y, chunks=y_chunks),
                                    da.from_array(z, chunks=z_chunks), c, sxy, sz)
        assert_same_bits(compute(client, got)[0], expected)


# Shapes as the in-memory call gives them, size-one axes kept; a result in
# one chunk in the layout of the in-memory call, as the module's docstring says.
@pytest.mark.parametrize("shape", [(2, 3, 1), (1, 4), (5,), ()], ids=str)
@pytest.mark.parametrize("order", ["C", "F"])
def test_shapes_and_one_chunk_layouts_are_the_in_memory_calls(client, shape, order):
    x = np.asarray(awkward_values((60,), np.float64, 6)[:int(np.prod(shape))].reshape(shape), order=order)
    for chunked, in_memory in [(vd.fill_nan(da.from_array(x, chunks=-1), 1.5), volkit.fill_nan(x, 1.5)),
                               (vd.gauss3_eval(da.from_array(x, chunks=-1), x, 0.0, [0, 0, 0], 1, 1),
                                volkit.gauss3_eval(x, x, 0.0, [0, 0, 0], 1, 1))]:
        in_memory = np.asarray(in_memory)
        assert chunked.shape == in_memory.shape
        (got,) = compute(client, chunked)
        assert_same_bits(np.asarray(got), in_memory)
        assert np.asarray(got).flags.c_contiguous == in_memory.flags.c_contiguous
        assert np.asarray(got).flags.f_contiguous == in_memory.flags.f_contiguous


def test_pairwise_offsets_block_by_block(client):
    rng = np.random.default_rng(3)
    p = np.asfortranarray(rng.uniform(-9, 9, (7, 2)))
    q = np.asfortranarray(rng.uniform(-9, 9, (5, 2)))
    p[2, 1], q[4, 0] = np.nan, np.inf
    dx, dy = volkit.pairwise_offsets(p, q)
    # Chunk boundaries inside a point's row, single points, uneven blocks.
    for p_chunks, q_chunks in [(1, 1), (((3, 4), (1, 1)), ((1, 4), 2)), (-1, ((2, 2, 1), (1, 1)))]:
        got_dx, got_dy = vd.pairwise_offsets(da.from_array(p, chunks=p_chunks), da.from_array(q, chunks=q_chunks))
        got = compute(client, got_dx, got_dy)
        assert_same_bits(got[0], dx)
        assert_same_bits(got[1], dy)


def test_sums_carried_over_chunks(client):
    rng = np.random.default_rng(4)
    m = 29
    u, v, w, a, b = (rng.standard_normal(m) for _ in range(5))
    g, h = volkit.accum_derivs3(u, v, w, a, b, 1.4, 2.2)
    U, V, W, A = (np.asfortranarray(rng.standard_normal((m, 4))) for _ in range(4))
    k = volkit.pair_blocks3(U, V, W, A)
    for chunks in [1, (3, 20, 6), -1]:
        pieces = [da.from_array(x, chunks=chunks) for x in (u, v, w, a)]
        # B in chunks of its own, the matrices' columns split: the sums follow the samples, not the chunks.
        got = compute(client, *vd.accum_derivs3(*pieces, da.from_array(b, chunks=(10, 19)), 1.4, 2.2),
                      vd.pair_blocks3(*(da.from_array(x, chunks=(chunks, 3)) for x in (U, V, W, A))))
        for got_sums, expected in zip(got, (g, h, k)):
            assert_same_bits(got_sums, expected)


def test_whole_input_functions(client):
    rng = np.random.default_rng(5)
    volume = np.asfortranarray(rng.random((9, 8, 7)) > 0.3)
    sample = np.sort(rng.standard_normal(40))
    # pair_blocks3 splits its samples only when all four are M-by-N.
    U, V, A = (np.asfortranarray(rng.standard_normal((12, 3))) for _ in range(3))
    W = rng.standard_normal(36)
    cases = [
        ("thin_volume", (volume,), "a", 0),
        ("normality_check", (sample, 0.0, 1.0, 0.05, 0), "x", 0),
        ("pair_blocks3", (U, V, W, A), "W", 2),
    ]
    for name, args, chunked_name, position in cases:
        expected = getattr(volkit, name)(*args)
        one_chunk = [da.from_array(x) if isinstance(x, np.ndarray) else x for x in args]
        call = getattr(vd, name)
        assert_same_bits(compute(client, call(*one_chunk))[0], expected)
        split = list(one_chunk)
        split[position] = da.from_array(args[position], chunks=4)
        with pytest.raises(vd.ChunkedInputError) as raised:
            call(*split)
        assert raised.value.identifier == f"{name}:chunked"
        assert isinstance(raised.value, volkit.Error) and isinstance(raised.value, ValueError)
        assert f"{chunked_name}.rechunk(-1)" in str(raised.value)


def test_errors_of_the_function_itself(client):
    # Classes are checked when the graph is built, by the function itself.
    with pytest.raises(volkit.Error) as raised:
        vd.fill_nan(da.ones((4, 4), dtype=np.int32, chunks=2), 0)
    assert raised.value.identifier == "data:TypeError"
    with pytest.raises(volkit.Error) as raised:
        vd.gauss3_eval(da.ones(5, dtype=np.float32, chunks=2), np.ones(5), np.ones(5), [0, 0, 0], 1, 1)
    assert raised.value.identifier == "gauss3_eval:notRealDouble"
    # Sizes too: the message counts the whole sample, as one call's would.
    for call, mnemonic in ((lambda module, y: module.gauss3_eval(np.ones(6), y, np.ones(6), [0, 0, 0], 1, 1),
                            ":shapeMismatch"),
                           (lambda module, y: module.accum_derivs3(np.ones(6), y, *[np.ones(6)] * 3, 1, 1),
                            ":tooFewElements")):
        with pytest.raises(volkit.Error) as whole:
            call(volkit, np.ones(5))
        with pytest.raises(volkit.Error) as chunked:
            call(vd, da.ones(5, chunks=2))
        assert (chunked.value.identifier, str(chunked.value)) == (whole.value.identifier, str(whole.value))
        assert whole.value.identifier.endswith(mnemonic)
    # A NaN with an empty fill value: when the chunk holding it is computed.
    with pytest.raises(volkit.Error) as raised:
        compute(client, vd.fill_nan(da.from_array(np.array([1.0, 2.0, np.nan]), chunks=1), np.zeros(0)))
    assert raised.value.identifier == "fill_nan:emptyFill"


def test_batch_example_matches_a_serial_loop(client, tmp_path):
    folder = tmp_path / "stacks"
    paths = batch_stacks.write_test_folder(str(folder), 4, shape=(40, 36, 14))
    serial = [batch_stacks.analyse_stack(p) for p in paths]
    assert all(row["skeleton_voxels"] > 0 and row["pieces"] >= 1 for row in serial)
    assert batch_stacks.run_batch(client, paths, progress=False) == serial
    # The script end to end, on this cluster's scheduler: the CSV holds the same rows.
    table = tmp_path / "table.csv"
    assert batch_stacks.main([str(folder), "--scheduler", client.scheduler.address, "--table", str(table),
                              "--quiet"]) == 0
    with open(table, newline="") as f:
        rows = list(csv.DictReader(f))
    assert rows == [{k: str(v) for k, v in row.items()} for row in serial]


def _finished_stacks(dask_scheduler):
    return sum(ts.state == "memory" and "analyse_stack" in str(ts.key) for ts in dask_scheduler.tasks.values())


def test_batch_survives_a_worker_killed_in_the_middle(tmp_path):
    # A cluster of its own: one of its worker processes is killed (SIGKILL,
    # by its own process id) while it analyses a stack; its nanny starts it
    # again and the scheduler hands its stacks to the workers it has.
    paths = batch_stacks.write_test_folder(str(tmp_path), 16, shape=(40, 36, 14))
    serial = [batch_stacks.analyse_stack(p) for p in paths]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as c:
        pids = c.run(os.getpid)
        victim = sorted(pids)[0]
        with ThreadPoolExecutor(max_workers=1) as pool:
            batch = pool.submit(batch_stacks.run_batch, c, paths, progress=False)
            # Once a stack is done and the victim is at work on another.
            while not batch.done() and not (c.processing(workers=[victim])[victim] and
                                            c.run_on_scheduler(_finished_stacks) >= 1):
                time.sleep(0.005)
            assert not batch.done(), "the batch ended before a worker could be killed in its middle"
            finished = c.run_on_scheduler(_finished_stacks)
            os.kill(pids[victim], signal.SIGKILL)
            rows = batch.result(timeout=120)
        c.wait_for_workers(2, timeout=60)
        restarted = c.run(os.getpid)
    assert 1 <= finished < len(paths)
    assert victim not in restarted and pids[victim] not in restarted.values()
    # Every stack once, in the folder's order, with the serial loop's row.
    assert rows == serial
