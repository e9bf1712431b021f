# Type stubs of volkit: the nine functions on NumPy's terms, their results
# and exceptions.
import os
from typing import NamedTuple, Union, overload

import numpy as np
import numpy.typing as npt

from . import matlab as matlab

__version__: str

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Doubles = npt.NDArray[np.float64]
_Samples = Union[_Doubles, np.float64]

class Error(Exception):
    identifier: str

class InputTypeError(Error, TypeError): ...
class InputValueError(Error, ValueError): ...
class FileError(Error, OSError): ...
class OutOfMemory(Error, MemoryError): ...

class StackDims(NamedTuple):
    height: int
    width: int
    slices: int

class Derivatives(NamedTuple):
    g: _Doubles
    h: _Doubles

class Offsets(NamedTuple):
    dx: _Doubles
    dy: _Doubles

def thin_volume(a: npt.ArrayLike, axes: str = ...) -> npt.NDArray[np.bool_]: ...
def normality_check(x: npt.ArrayLike, mu: npt.ArrayLike, sigma: npt.ArrayLike, alpha: npt.ArrayLike,
                    ad_case: npt.ArrayLike) -> bool: ...
def tiff_stack_dims(path: _Path) -> StackDims: ...
def gauss3_eval(x: npt.ArrayLike, y: npt.ArrayLike, z: npt.ArrayLike, c: npt.ArrayLike, sxy: npt.ArrayLike,
                sz: npt.ArrayLike) -> _Samples: ...
def gauss3_eval_approx(x: npt.ArrayLike, y: npt.ArrayLike, z: npt.ArrayLike, c: npt.ArrayLike, sxy: npt.ArrayLike,
                       sz: npt.ArrayLike) -> _Samples: ...
def accum_derivs3(u: npt.ArrayLike, v: npt.ArrayLike, w: npt.ArrayLike, a: npt.ArrayLike, b: npt.ArrayLike,
                  sxy: npt.ArrayLike, sz: npt.ArrayLike) -> Derivatives: ...
def pair_blocks3(u: npt.ArrayLike, v: npt.ArrayLike, w: npt.ArrayLike, a: npt.ArrayLike) -> _Doubles: ...
def pairwise_offsets(p: npt.ArrayLike, q: npt.ArrayLike) -> Offsets: ...
@overload
def fill_nan(x: npt.NDArray[np.float32], v: npt.ArrayLike) -> npt.NDArray[np.float32]: ...
@overload
def fill_nan(x: npt.ArrayLike, v: npt.ArrayLike) -> Union[npt.NDArray[np.float64], npt.NDArray[np.float32]]: ...
