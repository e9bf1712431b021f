"""volkit on Dask: chunked arrays in, chunked arrays out, the bits of one call.

Every function takes Dask arrays (NumPy arrays and anything ``numpy.asarray``
takes are wrapped as one chunk) and returns Dask arrays, lazily: nothing runs
until ``.compute()`` or ``dask.compute``, on whatever scheduler is active (a
``dask.distributed`` client, threads, processes).

Which functions split, and why the result keeps its bits:

- ``fill_nan``, ``gauss3_eval``, ``gauss3_eval_approx`` work element by
  element or sample by sample, so each chunk is one call and any chunking
  gives exactly the bits of one call on the whole array.
- ``pairwise_offsets(P, Q)``: each output block is one call on a row chunk of
  P and one of Q.
- ``accum_derivs3`` and ``pair_blocks3`` sum over all samples, each entry
  one running sum in sample order (starting from zeros). Samples in several
  chunks are therefore summed chunk after chunk, each chunk continuing from
  the sums of the one before: serial, but a sample larger than memory can
  stream from disk with the exact result.
- ``normality_check`` (the whole sorted sample) and ``thin_volume`` (the
  whole volume, thinned in passes until nothing changes) have no split that
  keeps the bits. Given an input in more than one chunk they raise
  ``ChunkedInputError``: rechunk it to one chunk (``a.rechunk(-1)``) if it
  fits in memory, or, for many inputs, map the in-memory function over them.

Many independent inputs (volumes, files) are mapped with Dask's own tools,
one task per input, each a plain ``volkit`` call::

    from dask.distributed import Client
    import volkit

    client = Client()                          # a LocalCluster of processes
    futures = client.map(volkit.tiff_stack_dims, paths)
    dims = client.gather(futures)
    # or: dask.bag.from_sequence(paths).map(volkit.tiff_stack_dims).compute()

``examples/batch_stacks.py`` does this for a folder of TIFF stacks.

Shapes and types follow the in-memory functions of ``volkit`` (NumPy's
conventions): ``fill_nan``, ``gauss3_eval`` and ``gauss3_eval_approx`` keep
their input's shape, ``accum_derivs3`` gives ``Derivatives(g, h)`` of shapes
(3,) and (3, 3), ``pairwise_offsets`` ``Offsets(dx, dy)``, ``normality_check``
a 0-d bool array. Computed results hold the elements of the in-memory call.
A result in several chunks is joined in C order (Dask joins chunks that
way); a result in one chunk is the block the in-memory call gave, in its
layout: ``fill_nan`` and the Gaussians keep the input chunk's (C or
Fortran), the other functions give Fortran order.
"""

import functools

import numpy as np

import dask
import dask.array as da

import volkit
from volkit import _accum_derivs3_carry, _pair_blocks3_carry
from volkit._functions import MATLAB_AXES

__all__ = ["fill_nan", "gauss3_eval", "gauss3_eval_approx", "pairwise_offsets", "accum_derivs3", "pair_blocks3",
           "normality_check", "thin_volume", "ChunkedInputError"]


class ChunkedInputError(volkit.InputValueError):
    """An input in more than one chunk where no split gives the bits of one call.

    ``identifier`` is ``"<function>:chunked"``.
    """


def _chunked_error(function, name, why="and no split of it gives the result of one call"):
    error = ChunkedInputError(
        f"{function}: {name} is in more than one chunk, {why}. "
        f"Rechunk it to one chunk ({name}.rechunk(-1)) if it fits in memory, or map volkit.{function} "
        "over many inputs (client.map, dask.bag or dask.delayed).")
    error.identifier = f"{function}:chunked"
    return error


def _stand_in(a):
    """A zero-size NumPy array of A's dtype (and number of dimensions), for
    the gateway to check the class of."""
    return np.empty((0,) * np.ndim(a), dtype=a.dtype) if np.ndim(a) else np.empty(0, dtype=a.dtype)


def fill_nan(x, v):
    """``volkit.fill_nan`` chunk by chunk: a Dask array of X's shape, chunks and dtype.

    V is taken as the in-memory function takes it. The classes of X and V are
    checked here, through the function itself; a NaN in X with an empty V
    fails when the chunk holding it is computed.
    """
    x = da.asarray(x)
    meta = volkit.fill_nan(_stand_in(x), v)
    return x.map_blocks(_fill_nan_block, v, dtype=meta.dtype, meta=meta)


def _fill_nan_block(x, v):
    return volkit.fill_nan(x, v)


def _first_elements(a, m):
    """The first M elements of A in NumPy's flat (C) order, as a 1-D Dask array."""
    return da.ravel(da.asarray(a))[:m]


def _by_sample(function, x, y, z, c, sxy, sz):
    # X, Y and Z broadcast to one shape, chunked alike; the function checks
    # the classes (and C, SXY and SZ) on zero-size stand-ins, and shapes that
    # do not broadcast on zeros of those shapes (an error path).
    x, y, z = da.asarray(x), da.asarray(y), da.asarray(z)
    try:
        np.broadcast_shapes(x.shape, y.shape, z.shape)
    except ValueError:
        function(*(np.zeros(t.shape, t.dtype) for t in (x, y, z)), c, sxy, sz)
    x, y, z = da.broadcast_arrays(x, y, z)
    meta = np.asarray(function(_stand_in(x), _stand_in(y), _stand_in(z), c, sxy, sz))
    call = functools.partial(_samples_block, function, c=c, sxy=sxy, sz=sz)
    return da.map_blocks(call, x, y, z, dtype=meta.dtype, meta=meta)


def _samples_block(function, x, y, z, c, sxy, sz):
    return np.asarray(function(x, y, z, c, sxy, sz))


def gauss3_eval(x, y, z, c, sxy, sz):
    """``volkit.gauss3_eval`` chunk by chunk: a Dask array of the samples' shape.

    X, Y and Z hold one sample per element (shapes that broadcast, chunked
    alike for the call: Dask unifies their chunks). C, SXY and SZ are small
    and go to every chunk as they are.
    """
    return _by_sample(volkit.gauss3_eval, x, y, z, c, sxy, sz)


def gauss3_eval_approx(x, y, z, c, sxy, sz):
    """``volkit.gauss3_eval_approx`` sample by sample; see ``gauss3_eval``."""
    return _by_sample(volkit.gauss3_eval_approx, x, y, z, c, sxy, sz)


def pairwise_offsets(p, q):
    """``volkit.pairwise_offsets`` block by block: ``Offsets(dx, dy)``, M-by-N Dask arrays.

    Output block (i, j) is one call on row chunk i of P and row chunk j of Q,
    so DX and DY are chunked as P's rows by Q's rows. Each point's two
    coordinates are brought into one chunk first. A 1-d P or Q of two
    elements is one point, whose axis is left out, as in memory.
    """
    p = da.asarray(p)
    q = da.asarray(q)
    points = (p.ndim == 1, q.ndim == 1)
    p, q = (x.reshape(1, -1) if x.ndim == 1 else x for x in (p, q))
    volkit.pairwise_offsets(np.empty((0,) + p.shape[1:], p.dtype), np.empty((0,) + q.shape[1:], q.dtype))
    p = p.rechunk({1: -1})
    q = q.rechunk({1: -1})
    # Both outputs of a block come from one call: the pair is the block of a
    # hidden array, from which DX and DY take their halves.
    pairs = da.blockwise(_offsets_block, "ij", p, "ik", q, "jk", dtype=object, concatenate=True,
                         meta=np.empty((0, 0), dtype=object))
    meta = np.empty((0, 0), dtype=np.float64)
    dx = pairs.map_blocks(_half, 0, dtype=np.float64, meta=meta)
    dy = pairs.map_blocks(_half, 1, dtype=np.float64, meta=meta)
    kept = tuple(0 if point else slice(None) for point in points)
    return volkit.Offsets(dx[kept], dy[kept])


def _offsets_block(p, q):
    return volkit.pairwise_offsets(p, q)


def _half(pair, k):
    return pair[k]


def accum_derivs3(u, v, w, a, b, sxy, sz):
    """``volkit.accum_derivs3`` over a sample in chunks: ``Derivatives(g, h)``, Dask arrays of shapes (3,) and (3, 3).

    U gives its M elements in NumPy's flat (C) order (chunked as U's), V, W,
    A and B their first M elements in that order, rechunked alike. The
    nine sums are one running sum each in sample order, starting from zero,
    so the sums of each chunk continue from those of the chunk before: the
    bits of one call over all the samples. The chunks are therefore summed
    one after another, in a chain of tasks, not in parallel; each task
    needs one chunk and the sums so far, so a sample larger than memory can
    stream from disk chunk by chunk.
    """
    function = volkit.accum_derivs3
    u = da.ravel(da.asarray(u))
    others = [da.asarray(x) for x in (v, w, a, b)]
    m = u.size
    # The gateway checks classes (on zero-size stand-ins: with no samples it
    # reads only U's class) and sizes (full-size ones, when one would fail).
    if any(x.size < m for x in others):
        function(*(np.zeros(x.shape, x.dtype) for x in [u] + others), sxy, sz)
    function(_stand_in(u), *(_stand_in(x) for x in others), sxy, sz)
    shapes = [(3,), (3, 3)]
    if m == 0 or u.numblocks[0] == 1:
        return volkit.Derivatives(*_one_call(function, shapes, np.float64, u, *others, sxy, sz))
    rows = u.chunks[0]
    chunks = [u] + [_first_elements(x, m).rechunk((rows,)) for x in others]
    sums = _carried(function, _accum_derivs3_from, 2, chunks, (sxy, sz))
    return volkit.Derivatives(*(da.from_delayed(x, shape, dtype=np.float64) for x, shape in zip(sums, shapes)))


def _carried(function, carry, outputs, chunks, parameters):
    """The sums of FUNCTION over the row chunks of CHUNKS (Dask arrays chunked
    alike along their first axis), one chunk after another: the first chunk
    by FUNCTION itself, from the zeros it starts with, every other by CARRY,
    the same gateway continuing from the sums before (given last). Delayed
    values, a tuple of them when OUTPUTS > 1."""
    nout = outputs if outputs > 1 else None
    blocks = [x.to_delayed().ravel() for x in chunks]
    sums = dask.delayed(function, pure=True, nout=nout)(*(b[0] for b in blocks), *parameters)
    step = dask.delayed(carry, pure=True, nout=nout)
    for k in range(1, len(blocks[0])):
        sums = step(*(b[k] for b in blocks), *parameters, *(sums if nout else [sums]))
    return sums


def _accum_derivs3_from(u, v, w, a, b, sxy, sz, g, h):
    g, h = _accum_derivs3_carry.call(2, u, v, w, a, b, sxy, sz, g, h)
    return volkit.Derivatives(g.reshape(3), h)


def _pair_blocks3_from(u, v, w, a, k):
    return _pair_blocks3_carry.call(1, u, v, w, a, k)


def _one_call(function, shapes, dtype, *args):
    """FUNCTION as one task on inputs in one chunk each: a Dask array per shape in SHAPES."""
    value = dask.delayed(function, pure=True)(*args)
    if len(shapes) == 1:
        return da.from_delayed(value, shapes[0], dtype=dtype)
    return tuple(da.from_delayed(value[k], shape, dtype=dtype) for k, shape in enumerate(shapes))


def _one_chunk_each(function, names, args):
    """ARGS as Dask arrays, each checked to be in one chunk."""
    arrays = [da.asarray(x) for x in args]
    for name, x in zip(names, arrays):
        if x.npartitions > 1:
            raise _chunked_error(function.__name__, name)
    return arrays


def pair_blocks3(u, v, w, a):
    """``volkit.pair_blocks3`` over samples in chunks: a 3N-by-3N Dask array in one chunk.

    Each entry is a running sum over the samples (the rows of U, V, W and
    A) in sample order, so, as for ``accum_derivs3``, the sums of each row
    chunk continue from those of the chunk before, one chunk after another:
    the bits of one call. Each chunk holds all N columns. Inputs in several
    chunks must share U's M-by-N shape (the rows are what is split);
    otherwise they raise ``ChunkedInputError``.
    """
    arrays = [da.asarray(x) for x in (u, v, w, a)]
    # The classes and the result's size, through the function itself on no samples.
    meta = volkit.pair_blocks3(*(np.empty((0,) + x.shape[1:], x.dtype) for x in arrays))
    if all(x.npartitions <= 1 for x in arrays):
        return _one_call(volkit.pair_blocks3, [meta.shape], meta.dtype, *arrays)
    if arrays[0].ndim != 2 or any(x.shape != arrays[0].shape for x in arrays):
        name = next(n for n, x in zip("UVWA", arrays) if x.npartitions > 1)
        raise _chunked_error("pair_blocks3", name, "and V, W and A are not all of U's M-by-N shape, whose rows "
                             "(samples) could be summed chunk by chunk")
    rows = arrays[0].chunks[0]
    chunks = [x.rechunk((rows, -1)) for x in arrays]
    total = _carried(volkit.pair_blocks3, _pair_blocks3_from, 1, chunks, ())
    return da.from_delayed(total, meta.shape, dtype=meta.dtype)


def normality_check(x, mu, sigma, alpha, ad_case):
    """``volkit.normality_check`` on X in one chunk: a 0-d bool Dask array.

    The test needs the whole sorted sample, so X in more than one chunk
    raises ``ChunkedInputError``.
    """
    (x,) = _one_chunk_each(volkit.normality_check, ["x"], [x])
    return _one_call(_normality_block, [()], np.bool_, x, mu, sigma, alpha, ad_case)


def _normality_block(x, mu, sigma, alpha, ad_case):
    return np.asarray(volkit.normality_check(x, mu, sigma, alpha, ad_case))


def thin_volume(a, axes=MATLAB_AXES):
    """``volkit.thin_volume`` on A in one chunk: a bool Dask array of A's shape.

    AXES names A's axes as in memory (``"zyx"`` for a tifffile stack).
    Thinning runs over the whole volume until a pass deletes nothing, so A
    in more than one chunk raises ``ChunkedInputError``.
    """
    (a,) = _one_chunk_each(volkit.thin_volume, ["a"], [a])
    meta = volkit.thin_volume(_stand_in(a), axes)
    return _one_call(volkit.thin_volume, [a.shape], meta.dtype, a, axes)
