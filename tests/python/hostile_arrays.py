"""Hostile calls of volkit's functions, run in a child process of the test
(test_hostile_arrays.py): a drawn call either gives exactly what the same call
on plain arrays gives, or raises volkit.Error with an identifier, and leaks
nothing.

A call is described by plain data (a Call of Args), which the child turns
into the objects Python hands to volkit: the same values in another memory
layout, byte order or wrapper. The reference call gets, for each argument, a
native Fortran-ordered array of MATLAB's shape (a 0-d array 1-by-1, a 1-d
array a column) holding what numpy.asarray sees in it; Python numbers, lists
and tuples are MATLAB literals (integers become double), as the binding
documents.
"""

import collections
import ctypes
import gc
import inspect
import os
import pathlib
import sys
import traceback
import warnings

import numpy as np
import tifffile

import volkit

# VALUES is a NumPy array (C-ordered, native), LAYOUT one of LAYOUTS, SEED
# the layout's free choices (an axis order, a mask, a huge shape).
Arg = collections.namedtuple("Arg", "values layout seed")
# NLHS None calls the public function (its arguments by name when KEYWORDS);
# an integer calls the module's gateway itself with that many outputs.
Call = collections.namedtuple("Call", "name nlhs keywords args")

# Stands for the path of a small TIFF stack the child writes.
STACK = "@stack"

NUMERIC_KINDS = "biufc"


class Subclass(np.ndarray):
    """An ndarray subclass with nothing of its own."""


class ArrayLike:
    """An object that is no array but has one (as xarray, pandas and Dask objects have)."""

    def __init__(self, array):
        self._array = array

    def __array__(self, dtype=None, copy=None):
        return self._array if dtype is None else self._array.astype(dtype)


def _strided(values, seed):
    """VALUES as a view of every other element of a larger array, backwards when SEED is odd."""
    step = -2 if seed % 2 else 2
    padded = np.zeros(tuple(2 * n for n in values.shape), values.dtype)
    view = padded[(slice(None, None, step),) * values.ndim]
    view[...] = values
    return view


def _permuted(values, seed):
    """VALUES with its elements stored in an axis order drawn from SEED."""
    order = np.random.default_rng(seed).permutation(values.ndim)
    return np.ascontiguousarray(values.transpose(order)).transpose(np.argsort(order))


def _unaligned(values, seed):
    """VALUES in Fortran order one byte off its dtype's alignment."""
    buffer = np.zeros(values.nbytes + 1, np.uint8)
    array = buffer[1:].view(values.dtype).reshape(values.shape, order="F")
    array[...] = values
    return array


def _read_only(values, seed):
    array = np.asfortranarray(values).copy(order="F")
    array.flags.writeable = False
    return array


def _masked(values, seed):
    mask = np.random.default_rng(seed).random(values.shape) < 0.5
    return np.ma.masked_array(np.asfortranarray(values), mask=mask)


def _matrix(values, seed):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PendingDeprecationWarning)
        return np.asmatrix(values) if values.ndim == 2 else values


# Shapes of more elements than any machine holds, for a broadcast view.
HUGE_SHAPES = [(1 << 24, 1 << 24), (1 << 16, 1 << 16, 1 << 16), (1 << 62, 1), (3, 1 << 61)]


def _huge_broadcast(values, seed):
    """One element of VALUES seen at every place of a huge shape (zero strides, no memory)."""
    return np.broadcast_to(values.reshape(-1)[:1], HUGE_SHAPES[seed % len(HUGE_SHAPES)]) if values.size else values


def _numeric_only(make):
    def layout(values, seed):
        return make(values, seed) if values.dtype.kind in NUMERIC_KINDS else values
    return layout


LAYOUTS = {
    "fortran": lambda values, seed: np.asfortranarray(values),
    "c": lambda values, seed: values,
    "strided": _strided,
    "permuted": _permuted,
    "swapped": lambda values, seed: values.astype(values.dtype.newbyteorder()),
    "unaligned": _unaligned,
    "read_only": _read_only,
    "subclass": lambda values, seed: np.asfortranarray(values).view(Subclass),
    "masked": _masked,
    "matrix": _matrix,
    "broadcast": lambda values, seed: np.broadcast_to(values, (1 + seed % 3,) + values.shape),
    "huge_broadcast": _huge_broadcast,
    "array_like": lambda values, seed: ArrayLike(values),
    "memoryview": lambda values, seed: memoryview(values if seed % 2 else _strided(values, seed // 2)),
    # What NumPy gives back as Python objects: a number for a 0-d array, nested lists otherwise.
    "list": _numeric_only(lambda values, seed: values.tolist()),
    "tuple": _numeric_only(lambda values, seed: tuple(values.tolist()) if values.ndim else values.item()),
    "numpy_scalar": lambda values, seed: values.reshape(-1)[0] if values.size == 1 else values,
    "python_scalar": _numeric_only(lambda values, seed: values.item() if values.size == 1 else values),
    # Text: a str, or a path object, of the text a 0-d str array holds.
    "path": lambda values, seed: pathlib.Path(values.item()) if values.dtype.kind == "U" else values,
}


def stack_path(folder):
    """The path of a TIFF stack of three 4-by-5 pages, written into FOLDER."""
    path = os.path.join(folder, "stack.tif")
    tifffile.imwrite(path, np.ones((3, 4, 5), np.uint8), photometric="minisblack")
    return path


def build(arg, stack):
    """The object an Arg stands for. A layout that cannot hold the values
    (a memoryview of datetimes, unaligned objects) gives the values as they are."""
    values = arg.values
    if values.dtype.kind == "U" and values.ndim == 0 and values.item() == STACK:
        values = np.array(stack)
    try:
        made = LAYOUTS[arg.layout](values, arg.seed)
    except Exception:  # NumPy refuses such a layout in many ways
        return values
    if isinstance(made, np.ndarray) and made.dtype.kind == "U" and made.ndim == 0:
        return made.item()  # text arrives as a str
    return made


def matlab_shape(shape):
    """The dimensions MATLAB gives an array of SHAPE."""
    if len(shape) < 2:
        return (shape[0] if shape else 1, 1)
    while len(shape) > 2 and shape[-1] == 1:
        shape = shape[:-1]
    return tuple(shape)


def plain(obj):
    """The reference argument for OBJ: a native Fortran-ordered ndarray of
    MATLAB's shape, or the text of a str or path object."""
    if isinstance(obj, str):
        return obj
    if isinstance(obj, os.PathLike):
        return os.fspath(obj)
    literal = isinstance(obj, (int, float, complex, list, tuple)) and not isinstance(obj, np.generic)
    array = np.asarray(obj)
    if literal and array.dtype.kind in "iu":
        array = array.astype(np.float64)
    native = array.astype(array.dtype.newbyteorder("="), copy=False)
    return np.asfortranarray(native.reshape(matlab_shape(native.shape), order="F"))


def invoke(call, args, namespace=volkit.matlab):
    if call.nlhs is not None:
        return getattr(volkit, "_" + call.name).call(call.nlhs, *args)
    function = getattr(namespace, call.name)
    if call.keywords:
        names = list(inspect.signature(function).parameters)
        return function(**dict(zip(names, args)))
    return function(*args)


def outcome(call, args, namespace=volkit.matlab):
    """("value", outputs as a tuple) or ("error", the exception)."""
    try:
        result = invoke(call, args, namespace)
    except Exception as error:  # every kind is judged by the caller
        return "error", error
    return "value", result if isinstance(result, tuple) else (result,)


def describe(kind, result):
    if kind == "error":
        return f"{type(result).__module__}.{type(result).__name__}" \
               f"(identifier={getattr(result, 'identifier', None)!r}, {str(result)!r})"
    return repr([(type(r).__name__, getattr(r, "dtype", None), getattr(r, "shape", None)) for r in result])


def same_outputs(got, expected):
    """Why two outputs differ, or None: class, shape, bits; and a new
    Fortran-ordered array owning its memory."""
    for ours, theirs in zip(got, expected):
        if ours is None or theirs is None:
            if ours is not theirs:
                return "one output is None"
            continue
        if type(ours) is not np.ndarray:
            return f"an output is a {type(ours).__name__}"
        if not (ours.flags.f_contiguous and ours.flags.owndata and ours.flags.writeable):
            return f"an output is not a writeable Fortran-ordered array owning its memory: {ours.flags}"
        if (ours.dtype, ours.shape) != (theirs.dtype, theirs.shape) or \
                ours.tobytes(order="F") != theirs.tobytes(order="F"):
            return f"outputs differ: {ours!r} against {theirs!r}"
    return None if len(got) == len(expected) else "output counts differ"


def judge(call, hostile, reference):
    """Why the call on HOSTILE fails the property, or None."""
    kind, result = outcome(call, hostile)
    if isinstance(reference, BaseException):
        # No plain copy of an argument could be made (one of a huge
        # broadcast, a buffer NumPy cannot read): the call must fail as
        # cleanly, with NumPy's error or its own.
        if kind == "error" and (isinstance(result, type(reference)) or isinstance(result, volkit.Error)):
            return None
        return f"the plain copy failed with {reference!r}, but the call gave {describe(kind, result)}"
    if call.nlhs is None:
        # volkit's own functions shape their results as NumPy does (their
        # elements are checked against volkit.matlab's by the layout tests):
        # on any argument they return or raise volkit.Error with an identifier.
        numpy_kind, numpy_result = outcome(call, hostile, volkit)
        if numpy_kind == "error" and not (isinstance(numpy_result, volkit.Error) and numpy_result.identifier):
            return f"volkit.{call.name} raised {describe(numpy_kind, numpy_result)}, not volkit.Error with an identifier"
    expected_kind, expected = outcome(call, reference)
    if kind == "error":
        if not isinstance(result, volkit.Error):
            return f"raised {describe(kind, result)}, not volkit.Error"
        if not result.identifier:
            return f"raised {describe(kind, result)} without an identifier"
        if expected_kind != "error" or (type(result), result.identifier, str(result)) != \
                (type(expected), expected.identifier, str(expected)):
            return f"raised {describe(kind, result)}, but on plain arrays: {describe(expected_kind, expected)}"
        return None
    if expected_kind == "error":
        return f"gave {describe(kind, result)}, but on plain arrays: {describe(expected_kind, expected)}"
    return same_outputs(result, expected)


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


_libc = ctypes.CDLL(None)
_libc.mallinfo2.restype = _MallInfo2


def heap_in_use():
    """Bytes in use in C's heap: the gateways' and the host's, and NumPy's
    element buffers (a leaked array's among them)."""
    info = _libc.mallinfo2()
    return info.uordblks + info.hblkhd


REPEATS = 4
# A leak suspected over REPEATS calls is confirmed over this many more: a
# cache that warms up grows a few times, a leak at every call.
CONFIRMING_REPEATS = 256


def growth(call, hostile, repeats):
    """The heap's growth in use over each of REPEATS calls."""
    used = [heap_in_use()]
    for _ in range(repeats):
        outcome(call, hostile)
        used.append(heap_in_use())
    return [after - before for before, after in zip(used, used[1:])]


def leak(call, hostile):
    """Why repeating the call looks like a leak, or None: a reference to an
    argument kept, or the heap in use growing with every repetition."""
    # Python's numbers and strings may be shared with anything (True, small
    # integers); the other arguments are the child's own. An error's
    # traceback holds them until the collector frees it.
    own = [a for a in hostile if not isinstance(a, (int, float, complex, str))]
    gc.collect()
    counts = [sys.getrefcount(a) for a in own]
    outcome(call, hostile)
    steps = growth(call, hostile, REPEATS)
    if all(step > 0 for step in steps):
        steps = growth(call, hostile, CONFIRMING_REPEATS)
        if sum(steps) >= CONFIRMING_REPEATS:
            return f"the heap in use grew by {sum(steps)} bytes over {CONFIRMING_REPEATS} repetitions"
    gc.collect()
    after = [sys.getrefcount(a) for a in own]
    if any(now > before for now, before in zip(after, counts)):
        return f"argument references grew from {counts} to {after}"
    return None


def check(call, stack):
    """Why CALL fails the property, or None."""
    hostile = [build(arg, stack) for arg in call.args]
    try:
        reference = [plain(a) for a in hostile]
    except Exception as error:  # too large to copy, or no array NumPy can make
        reference = error
    return judge(call, hostile, reference) or leak(call, hostile)


def serve(connection, folder):
    """The child's loop: a Call in, the reason it fails (or None) out. Its
    files go into FOLDER."""
    warnings.simplefilter("ignore")
    stack = stack_path(folder)
    while True:
        call = connection.recv()
        if call is None:
            return
        try:
            connection.send(check(call, stack))
        except Exception as error:  # the harness's own fault, reported as one
            connection.send(f"the check itself failed: {error!r}\n{traceback.format_exc()}")
