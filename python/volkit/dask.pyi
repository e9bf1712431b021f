# Type stubs of volkit.dask: the functions over Dask arrays (the named
# tuples are volkit's, holding Dask arrays).
from typing import NamedTuple

import dask.array as da
import numpy.typing as npt

import volkit

_Array = da.Array
_In = npt.ArrayLike | da.Array

class ChunkedInputError(volkit.InputValueError): ...

class _Derivatives(NamedTuple):
    g: _Array
    h: _Array

class _Offsets(NamedTuple):
    dx: _Array
    dy: _Array

def fill_nan(x: _In, v: npt.ArrayLike) -> _Array: ...
def gauss3_eval(x: _In, y: _In, z: _In, c: npt.ArrayLike, sxy: npt.ArrayLike, sz: npt.ArrayLike) -> _Array: ...
def gauss3_eval_approx(x: _In, y: _In, z: _In, c: npt.ArrayLike, sxy: npt.ArrayLike, sz: npt.ArrayLike) -> _Array: ...
def pairwise_offsets(p: _In, q: _In) -> _Offsets: ...
def accum_derivs3(u: _In, v: _In, w: _In, a: _In, b: _In, sxy: npt.ArrayLike, sz: npt.ArrayLike) -> _Derivatives: ...
def pair_blocks3(u: _In, v: _In, w: _In, a: _In) -> _Array: ...
def normality_check(x: _In, mu: npt.ArrayLike, sigma: npt.ArrayLike, alpha: npt.ArrayLike,
                    ad_case: npt.ArrayLike) -> _Array: ...
def thin_volume(a: _In, axes: str = ...) -> _Array: ...
