"""Property test of the NumPy binding against hostile arguments: arrays of
every dtype and shape (0-d, size-0 axes, huge), in every memory layout,
byte order and wrapper (strided, backwards, permuted, unaligned, read-only,
subclasses, masked arrays, matrices, broadcast views, objects with
__array__, memoryviews, lists, scalars), in every position, with wrong
argument and output counts and with keywords. Each call of volkit.matlab's
functions (or of a module's own entry point) must either give exactly the
outputs (class, shape, bits) of the same call on native Fortran-ordered
copies of MATLAB's shape, or raise volkit.Error with an identifier, the same
error as that call raises; repeating it must keep no argument reference and
grow no heap; and the same call of volkit's own functions, which shape their
results as NumPy does, must return or raise volkit.Error with an identifier
(hostile_arrays.py, which checks calls in a child process).

The calls run in a child process, so that a crash fails the test with the
call that caused it (and Hypothesis shrinks it) instead of ending pytest; a
call that takes longer than TIMEOUT seconds is a hang, and fails too.

The test command runs a fixed, derandomized set of calls (about a minute in
all). For a longer run with fresh calls, give the number of calls:

    VOLKIT_HOSTILE_EXAMPLES=200000 python3 -m pytest tests/python/test_hostile_arrays.py

(with PYTHONPATH naming a built volkit, as for the rest of the suite; add
--hypothesis-seed=N to repeat a run). A call that ever failed is kept below
as an @example.
"""

import math
import multiprocessing
import os

import numpy as np
import pytest
from hypothesis import HealthCheck, example, given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import hostile_arrays
from hostile_arrays import STACK, Arg, Call

TIMEOUT = 60

_EXAMPLES = os.environ.get("VOLKIT_HOSTILE_EXAMPLES")
settings.register_profile("volkit_hostile_fixed", max_examples=1000, derandomize=True, database=None, deadline=None,
                          suppress_health_check=list(HealthCheck), print_blob=True)
settings.register_profile("volkit_hostile_long", max_examples=int(_EXAMPLES or 0) or 1, derandomize=False,
                          database=None, deadline=None, suppress_health_check=list(HealthCheck), print_blob=True)
HOSTILE = settings.get_profile("volkit_hostile_long" if _EXAMPLES else "volkit_hostile_fixed")


def column(*values):
    return np.array(values, np.float64)


# Each function's ordinary arguments (calls that succeed) and output count.
ORDINARY = {
    "thin_volume": ([np.arange(60).reshape(3, 4, 5) % 3 > 0], 1),
    "normality_check": ([np.sort(np.sin(np.arange(1.0, 21.0))), np.array(0.0), np.array(1.0), np.array(0.05),
                         np.array(1.0)], 1),
    "tiff_stack_dims": ([np.array(STACK)], 1),
    "gauss3_eval": ([column(1, 2, 3, 4, 5), column(5, 4, 3, 2, 1), column(1, 2, 3, 4, 5), column(1, 2, 3),
                     np.array(2.0), np.array(3.0)], 1),
    "gauss3_eval_approx": ([column(1, 2, 3, 4, 5), column(5, 4, 3, 2, 1), column(1, 2, 3, 4, 5), column(1, 2, 3),
                            np.array(2.0), np.array(3.0)], 1),
    "accum_derivs3": ([column(1, 2, 3, 4, 5), column(5, 4, 3, 2, 1), column(1, 2, 3, 4, 5), column(1, 2, 3, 4, 5),
                       column(2, 3, 4, 5, 6), np.array(2.0), np.array(3.0)], 2),
    "pair_blocks3": ([np.arange(16.0).reshape(4, 4), np.arange(16.0).reshape(4, 4) / 2, np.ones((4, 4)), np.eye(4)],
                     1),
    "pairwise_offsets": ([np.array([[1.0, 2], [3, 4], [5, 6]]), np.array([[0.0, 1], [-2, 3]])], 2),
    "fill_nan": ([np.array([[np.nan, 1], [-0.0, np.nan]]), np.array(7.0)], 1),
}

DTYPES = ["?", "i1", "u1", "i2", "u2", "i4", "u4", "i8", "u8", "f2", "f4", "f8", "g", "c8", "c16", "G", "U3", "S3",
          "M8[s]", "m8[s]", "O", "V4", [("a", "f8"), ("b", "i4")]]
OBJECTS = st.sampled_from([None, 1, 2.5, "a", (1, 2)])


@st.composite
def any_values(draw):
    """An array of any dtype and shape: small, size-0, or size-0 with huge sides."""
    dtype = np.dtype(draw(st.sampled_from(DTYPES)))
    shape = draw(st.one_of(
        hnp.array_shapes(min_dims=0, max_dims=4, min_side=0, max_side=5),
        st.lists(st.sampled_from([0, 1, 3, 1 << 31, 1 << 40]), min_size=1, max_size=3)
        .filter(lambda sides: math.prod(max(n, 1) for n in sides) < 1 << 50).map(lambda sides: (0,) + tuple(sides)),
    ))
    if 0 in shape or dtype.kind in "VgG" or dtype.names:
        return np.zeros(shape, dtype)
    elements = OBJECTS if dtype.kind == "O" else None
    return draw(hnp.arrays(dtype, shape, elements=elements))


def like(values):
    """Values of the dtype and shape of VALUES, NaN, infinities and -0 among floats."""
    if values.dtype.kind == "f":
        return hnp.arrays(values.dtype, values.shape, elements=st.floats(allow_nan=True, allow_infinity=True))
    return hnp.arrays(values.dtype, values.shape) if values.dtype.kind == "b" else st.just(values)


LAYOUT = st.sampled_from(sorted(hostile_arrays.LAYOUTS))


@st.composite
def calls(draw, name):
    """A call of NAME: its ordinary arguments or others of their dtype and
    shape, each in a drawn layout, none, one or several replaced by arrays
    of any kind; through the function (maybe with keywords), or through the
    gateway with drawn argument and output counts."""
    ordinary, nlhs = ORDINARY[name]
    replaced = draw(st.one_of(st.just(set()), st.sets(st.integers(0, len(ordinary) - 1), min_size=1, max_size=2),
                              st.sets(st.integers(0, len(ordinary) - 1))))
    args = [Arg(draw(any_values() if i in replaced else st.one_of(st.just(values), like(values))), draw(LAYOUT),
                draw(st.integers(0, 7)))
            for i, values in enumerate(ordinary)]
    if draw(st.booleans()):
        return Call(name, None, draw(st.booleans()), tuple(args))
    count = draw(st.integers(0, len(args) + 2))
    args = (args + [Arg(np.array(1.0), "fortran", 0)] * 2)[:count]
    return Call(name, draw(st.sampled_from([nlhs, nlhs, 0, 1, 2, 3])), False, tuple(args))


class Child:
    """The child process that checks calls (hostile_arrays.serve), started
    again after a crash or a hang."""

    def __init__(self, folder):
        self._context = multiprocessing.get_context("spawn")
        self._folder = folder
        self._process = None

    def _start(self):
        self._connection, theirs = self._context.Pipe()
        self._process = self._context.Process(target=hostile_arrays.serve, args=(theirs, self._folder),
                                              daemon=True)
        # Without glibc's thread caches, the heap in use that the child
        # measures is what is allocated and not freed, whichever thread freed it.
        saved = os.environ.get("GLIBC_TUNABLES")
        os.environ["GLIBC_TUNABLES"] = "glibc.malloc.tcache_count=0"
        try:
            self._process.start()
        finally:
            if saved is None:
                del os.environ["GLIBC_TUNABLES"]
            else:
                os.environ["GLIBC_TUNABLES"] = saved
        theirs.close()

    def stop(self, hung=False):
        if self._process is None:
            return
        if not hung:
            self._connection.send(None)  # asks the child to return
            self._process.join(TIMEOUT)
        if self._process.is_alive():
            self._process.kill()
            self._process.join()
        self._connection.close()
        self._process = None

    def check(self, call):
        if self._process is None:
            self._start()
        self._connection.send(call)
        if not self._connection.poll(TIMEOUT):
            self.stop(hung=True)
            return f"no answer within {TIMEOUT} s: a hang"
        try:
            return self._connection.recv()
        except (EOFError, ConnectionResetError):
            self._connection.close()
            self._process.join()
            code = self._process.exitcode
            self._process = None
            return f"the child process died (exit code {code}): a crash"


@pytest.fixture(scope="module")
def child(tmp_path_factory):
    process = Child(str(tmp_path_factory.mktemp("hostile")))
    yield process
    process.stop()


# Calls this test found failing are kept as @example.
@HOSTILE
@given(call=st.sampled_from(sorted(ORDINARY)).flatmap(calls))
# Integers behind __array__ or a memoryview were made double, as a list's are.
@example(call=Call("normality_check", None, False, (
    Arg(np.sort(np.sin(np.arange(1.0, 21.0))), "array_like", 0), Arg(np.array(0.0), "array_like", 0),
    Arg(np.array(1.0), "array_like", 0), Arg(np.array(0.05), "array_like", 0),
    Arg(np.array([], np.int8), "array_like", 0))))
@example(call=Call("fill_nan", None, False, (Arg(np.array([1, 2], np.int16), "memoryview", 1),
                                            Arg(np.array(0.0), "fortran", 0))))
def test_hostile_call_is_exact_or_a_volkit_error(child, call):
    failure = child.check(call)
    assert failure is None, f"{failure}\nfor {call!r}"
