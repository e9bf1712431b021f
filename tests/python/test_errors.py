"""Bad input raises volkit.Error with the module's identifier and message,
as the built-in exception that fits; it never crashes."""

import numpy as np
import pytest

import volkit

CASES = [
    # call, identifier, kind, message fragment
    (lambda: volkit.gauss3_eval(np.float32(1), 0, 2, [0, 0, 0], 1, 2), "gauss3_eval:notRealDouble",
     volkit.InputTypeError, "Input 1 (x) must be a real double array, not single."),
    (lambda: volkit.gauss3_eval(1, 0, 2, [0, 0], 1, 2), "gauss3_eval:tooFewElements",
     volkit.InputValueError, "Input 4 (c) must hold at least 3 elements, but holds 2."),
    (lambda: volkit.gauss3_eval_approx(1j, 0, 2, [0, 0, 0], 1, 2), "gauss3_eval_approx:notRealDouble",
     volkit.InputTypeError, "not complex double"),
    (lambda: volkit.accum_derivs3(1, 2, 3, 1, 0.5, 1, np.array([], np.float64)), "accum_derivs3:tooFewElements",
     volkit.InputValueError, "Input 7"),
    (lambda: volkit.pair_blocks3(np.ones((2, 2)), np.ones((2, 2)), np.ones((2, 2)), np.ones((2, 2), np.float32)),
     "pair_blocks3:notRealDouble", volkit.InputTypeError, "single"),
    (lambda: volkit.pairwise_offsets(np.ones((3, 3)), np.ones((2, 2))), "", volkit.InputValueError,
     "Only 2D point coordinates are supported."),
    (lambda: volkit.pairwise_offsets(np.ones((3, 2), np.int32), np.ones((2, 2))), "pairwise_offsets:notRealDouble",
     volkit.InputTypeError, "int32"),
    (lambda: volkit.fill_nan(np.ones(3, np.int16), 0), "data:TypeError", volkit.InputTypeError,
     "Only single and double types are supported!"),
    (lambda: volkit.fill_nan(np.array([np.nan]), np.array([])), "fill_nan:emptyFill", volkit.InputValueError,
     "is empty"),
    (lambda: volkit.fill_nan(np.ones(2), "x"), "fill_nan:badFill", volkit.InputTypeError, "char"),
    (lambda: volkit.normality_check(np.arange(5.0), 0, 1, 0.3, 0), "", volkit.InputValueError,
     "Admissible 'alpha' values"),
    (lambda: volkit.normality_check(np.arange(5.0), 0, 1, 0.05, 5), "", volkit.InputValueError,
     "'adCase' must be an integer between 0 and 4."),
    (lambda: volkit.thin_volume(np.ones((3, 3), bool)), "thin_volume:not3D", volkit.InputValueError,
     "The input matrix must be 3D!"),
    (lambda: volkit.thin_volume(np.ones((3, 3, 3))), "thin_volume:notLogical", volkit.InputTypeError,
     "The input matrix must be logical!"),
    (lambda: volkit.tiff_stack_dims("/nonexistent/stack.tif"), "tiff:inputError", volkit.FileError,
     'File "/nonexistent/stack.tif" cannot be opened'),
    (lambda: volkit.tiff_stack_dims(3.0), "tiff:inputError", volkit.FileError,
     "The first argument must be a string"),
    (lambda: volkit.tiff_stack_dims("a\0b"), "tiff:inputError", volkit.FileError,
     "The path contains a NUL character"),
    # Dtypes MATLAB has no class for reach the gateway's own check, named as NumPy names them.
    (lambda: volkit.gauss3_eval(np.float16(1), 0, 2, [0, 0, 0], 1, 2), "gauss3_eval:notRealDouble",
     volkit.InputTypeError, "not float16"),
    (lambda: volkit.fill_nan(np.array(["a"]), 0), "data:TypeError", volkit.InputTypeError, "Only single"),
    (lambda: volkit.fill_nan(np.ones(2), None), "fill_nan:badFill", volkit.InputTypeError, "object"),
]


@pytest.mark.parametrize("call, identifier, kind, message", CASES)
def test_errors_carry_identifier_message_and_kind(call, identifier, kind, message):
    with pytest.raises(kind) as raised:
        call()
    assert isinstance(raised.value, volkit.Error)
    assert raised.value.identifier == identifier
    assert message in str(raised.value)


@pytest.mark.parametrize("kind, builtin", [(volkit.InputTypeError, TypeError), (volkit.InputValueError, ValueError),
                                           (volkit.FileError, OSError), (volkit.OutOfMemory, MemoryError)])
def test_each_kind_is_the_builtin_exception_that_fits(kind, builtin):
    assert issubclass(kind, volkit.Error) and issubclass(kind, builtin)


def test_a_python_conversion_error_passes_through():
    with pytest.raises(ValueError):
        volkit.fill_nan([[1.0, 2.0], [3.0]], 0.0)  # ragged: no array at all


@pytest.mark.parametrize("count", [-1, 65, 10**9, 2**31, 2**70])
def test_a_module_refuses_an_output_count_beyond_its_slots(count):
    # The modules' own entry point, which volkit's functions call with their
    # output count: a huge count once made that many slots first.
    with pytest.raises(ValueError, match="number of outputs") as raised:
        volkit._fill_nan.call(count, np.ones(2), 0.0)
    assert not isinstance(raised.value, volkit.Error)
