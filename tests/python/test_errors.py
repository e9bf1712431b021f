"""Bad input raises volkit.Error with the module's identifier and message,
as the built-in exception that fits; it never crashes."""

import os

import numpy as np
import pytest
import tifffile

import volkit
from volkit import _accum_derivs3_carry, _pair_blocks3_carry

CASES = [
    # call, identifier, kind, message fragment
    (lambda vk: vk.gauss3_eval(np.float32(1), 0, 2, [0, 0, 0], 1, 2), "gauss3_eval:notRealDouble",
     volkit.InputTypeError, "Input 1 (x) must be a real double array, not single."),
    (lambda vk: vk.gauss3_eval(1, 0, 2, [0, 0], 1, 2), "gauss3_eval:tooFewElements",
     volkit.InputValueError, "Input 4 (c) must hold at least 3 elements, but holds 2."),
    (lambda vk: vk.gauss3_eval_approx(1j, 0, 2, [0, 0, 0], 1, 2), "gauss3_eval_approx:notRealDouble",
     volkit.InputTypeError, "not complex double"),
    (lambda vk: vk.accum_derivs3(1, 2, 3, 1, 0.5, 1, np.array([], np.float64)), "accum_derivs3:tooFewElements",
     volkit.InputValueError, "Input 7"),
    (lambda vk: vk.pair_blocks3(np.ones((2, 2)), np.ones((2, 2)), np.ones((2, 2)), np.ones((2, 2), np.float32)),
     "pair_blocks3:notRealDouble", volkit.InputTypeError, "single"),
    (lambda vk: vk.pairwise_offsets(np.ones((3, 3)), np.ones((2, 2))), "pairwise_offsets:not2D", volkit.InputValueError,
     "Only 2D point coordinates are supported."),
    (lambda vk: vk.pairwise_offsets(np.ones((3, 2), np.int32), np.ones((2, 2))), "pairwise_offsets:notRealDouble",
     volkit.InputTypeError, "int32"),
    (lambda vk: vk.fill_nan(np.ones(3, np.int16), 0), "data:TypeError", volkit.InputTypeError,
     "Only single and double types are supported!"),
    (lambda vk: vk.fill_nan(np.array([np.nan]), np.array([])), "fill_nan:emptyFill", volkit.InputValueError,
     "is empty"),
    (lambda vk: vk.fill_nan(np.ones(2), "x"), "fill_nan:badFill", volkit.InputTypeError, "char"),
    (lambda vk: vk.normality_check(np.arange(5.0), 0, 1, 0.3, 0), "normality_check:badAlpha", volkit.InputValueError,
     "Admissible 'alpha' values"),
    (lambda vk: vk.normality_check(np.arange(5.0), 0, 1, 0.05, 5), "normality_check:badCase", volkit.InputValueError,
     "'adCase' must be an integer between 0 and 4."),
    (lambda vk: vk.thin_volume(np.ones((3, 3), bool)), "thin_volume:not3D", volkit.InputValueError,
     "The input matrix must be 3D!"),
    (lambda vk: vk.thin_volume(np.ones((3, 3, 3))), "thin_volume:notLogical", volkit.InputTypeError,
     "The input matrix must be logical!"),
    (lambda vk: vk.tiff_stack_dims("/nonexistent/stack.tif"), "tiff:inputError", volkit.FileError,
     'File "/nonexistent/stack.tif" cannot be opened'),
    (lambda vk: vk.tiff_stack_dims("a\0b"), "tiff:inputError", volkit.FileError,
     "The path contains a NUL character"),
    # Dtypes MATLAB has no class for reach the gateway's own check, named as NumPy names them.
    (lambda vk: vk.gauss3_eval(np.float16(1), 0, 2, [0, 0, 0], 1, 2), "gauss3_eval:notRealDouble",
     volkit.InputTypeError, "not float16"),
    (lambda vk: vk.fill_nan(np.array(["a"]), 0), "data:TypeError", volkit.InputTypeError, "Only single"),
    (lambda vk: vk.fill_nan(np.ones(2), None), "fill_nan:badFill", volkit.InputTypeError, "object"),
    # The continuations volkit.dask sums chunks with name their function and count their own inputs.
    (lambda vk: _accum_derivs3_carry.call(2, 1, 2, 3, 1, 0.5, 1, 1), "accum_derivs3:wrongInputCount",
     volkit.InputValueError, "Nine input required."),
    (lambda vk: _pair_blocks3_carry.call(1, *[np.ones((2, 2))] * 4), "pair_blocks3:wrongInputCount",
     volkit.InputValueError, "Five input required."),
    (lambda vk: _pair_blocks3_carry.call(2, *[np.ones((2, 2))] * 5), "pair_blocks3:wrongOutputCount",
     volkit.InputValueError, "One output required."),
]


# Where the two namespaces differ: MATLAB's gateway takes any class as a
# path and fails to open it; volkit refuses what is no path as a type error.
MATLAB_CASES = [
    (lambda vk: vk.tiff_stack_dims(3.0), "tiff:inputError", volkit.FileError, "The first argument must be a string"),
]
NUMPY_CASES = [
    (lambda vk: vk.tiff_stack_dims(5), "tiff_stack_dims:notText", volkit.InputTypeError,
     "must be a str, bytes or path object, not int"),
    (lambda vk: vk.thin_volume(np.ones((3, 3, 3), bool), axes="yxx"), "thin_volume:badAxes", volkit.InputValueError,
     "not 'yxx'"),
    (lambda vk: vk.gauss3_eval(np.ones(3), np.ones(2), 0.0, [0, 0, 0], 1, 2), "gauss3_eval:shapeMismatch",
     volkit.InputValueError, "x, y and z must be of one shape"),
]


class Unconvertible:
    """An object whose conversion to an array fails as a TypeError."""

    def __array__(self, dtype=None, copy=None):
        raise TypeError("no array here")


# Arguments NumPy cannot make an array of: volkit's error, NumPy's as its cause.
CONVERSION_CASES = [
    (lambda vk: vk.fill_nan([[1.0, 2.0], [3.0]], 0.0), "fill_nan:notAnArray", volkit.InputValueError, ValueError),
    (lambda vk: vk.pairwise_offsets(np.ones((2, 2)), [[1.0], [2.0, 3.0]]), "pairwise_offsets:notAnArray",
     volkit.InputValueError, ValueError),
    (lambda vk: vk.gauss3_eval(Unconvertible(), 0.0, 0.0, [0, 0, 0], 1, 2), "gauss3_eval:notConvertible",
     volkit.InputTypeError, TypeError),
    # A copy of 8 TiB (a broadcast view is read through a copy): out of memory.
    (lambda vk: vk.fill_nan(np.broadcast_to(np.float64(1), (1 << 40,)), 0.0), "fill_nan:outOfMemory",
     volkit.OutOfMemory, MemoryError),
]

NAMESPACES = [pytest.param(volkit.matlab, id="matlab"), pytest.param(volkit, id="numpy")]


def check_error(call, namespace, identifier, kind, message):
    with pytest.raises(kind) as raised:
        call(namespace)
    assert isinstance(raised.value, volkit.Error)
    assert raised.value.identifier == identifier
    assert message in str(raised.value)
    return raised.value


@pytest.mark.parametrize("namespace", NAMESPACES)
@pytest.mark.parametrize("call, identifier, kind, message", CASES)
def test_errors_carry_identifier_message_and_kind(namespace, call, identifier, kind, message):
    check_error(call, namespace, identifier, kind, message)


@pytest.mark.parametrize("namespace, cases", [(volkit.matlab, MATLAB_CASES), (volkit, NUMPY_CASES)],
                         ids=["matlab", "numpy"])
def test_errors_of_one_namespace(namespace, cases):
    for call, identifier, kind, message in cases:
        check_error(call, namespace, identifier, kind, message)


@pytest.mark.parametrize("namespace", NAMESPACES)
@pytest.mark.parametrize("call, identifier, kind, cause", CONVERSION_CASES)
def test_conversion_errors_are_volkit_errors_caused_by_numpys(namespace, call, identifier, kind, cause):
    error = check_error(call, namespace, identifier, kind, "cannot be converted to an array")
    assert isinstance(error.__cause__, cause) and not isinstance(error.__cause__, volkit.Error)


@pytest.mark.parametrize("namespace", NAMESPACES)
def test_bytes_paths_are_paths(namespace, tmp_path):
    path = tmp_path / "stack.tif"
    tifffile.imwrite(path, np.zeros((2, 3, 4), np.uint8), photometric="minisblack")
    results = [namespace.tiff_stack_dims(given) for given in (str(path), os.fsencode(path), path)]
    assert all(np.array_equal(r, results[0]) for r in results)
    with pytest.raises(volkit.FileError):
        namespace.tiff_stack_dims(os.fsencode(tmp_path / "missing.tif"))


@pytest.mark.parametrize("kind, builtin", [(volkit.InputTypeError, TypeError), (volkit.InputValueError, ValueError),
                                           (volkit.FileError, OSError), (volkit.OutOfMemory, MemoryError)])
def test_each_kind_is_the_builtin_exception_that_fits(kind, builtin):
    assert issubclass(kind, volkit.Error) and issubclass(kind, builtin)


@pytest.mark.parametrize("count", [-1, 65, 10**9, 2**31, 2**70])
def test_a_module_refuses_an_output_count_beyond_its_slots(count):
    # The modules' own entry point, which volkit's functions call with their
    # output count: a huge count once made that many slots first.
    with pytest.raises(ValueError, match="number of outputs") as raised:
        volkit._fill_nan.call(count, np.ones(2), 0.0)
    assert not isinstance(raised.value, volkit.Error)
