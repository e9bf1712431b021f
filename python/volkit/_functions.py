"""The nine functions on NumPy's terms (docstrings are added by ``_help``).

Each calls its module's gateway, as ``volkit.matlab`` does, on views of its
inputs laid out as the gateway reads them, and gives the result the shape
NumPy's conventions ask for, so the elements are those MATLAB computes:

- element-wise functions (``fill_nan``, ``gauss3_eval``,
  ``gauss3_eval_approx``) hand a C-ordered input over as its transpose or
  flattened, both views in Fortran order, and shape the result back, a view
  again: no copy on either side;
- ``thin_volume`` tells the gateway in which order its input's axes lie in
  memory, so a C-ordered array or a (z, y, x) stack is read in place;
- sums over samples (``accum_derivs3``) take the samples in NumPy's flat
  order, a view of a C-ordered array.
"""

import collections
import os

import numpy as np

from . import (_accum_derivs3, _fill_nan, _gauss3_eval, _gauss3_eval_approx, _normality_check, _pair_blocks3,
               _pairwise_offsets, _thin_volume_axes, _tiff_stack_dims)
from ._errors import conversion_error, error_for

StackDims = collections.namedtuple("StackDims", "height width slices")
StackDims.__doc__ = "tiff_stack_dims' result: the page height and width and the slice count, as ints."
Derivatives = collections.namedtuple("Derivatives", "g h")
Derivatives.__doc__ = "accum_derivs3's result: the gradient g (3,) and the Hessian h (3, 3)."
Offsets = collections.namedtuple("Offsets", "dx dy")
Offsets.__doc__ = "pairwise_offsets' result: the x and the y offsets, one row per point of p."

# MATLAB reads a TIFF stack's pages as rows y, columns x and slices z.
MATLAB_AXES = "yxz"


def as_array(x, function, position, order=None):
    """X as a NumPy array (in ORDER, "C" or "F", copied once if it is not),
    Python numbers, lists and tuples as MATLAB's literals (integers as
    double), anything else NumPy converts with its own dtype; volkit's error
    where NumPy cannot convert or copy it."""
    try:
        array = np.asarray(x, order=order)
    except Exception as error:
        wrapped = conversion_error(function, position, error)
        if wrapped is None:
            raise
        raise wrapped from error
    literal = isinstance(x, (int, float, complex, list, tuple)) and not isinstance(x, np.generic)
    if literal and array.dtype.kind in "iu":
        return array.astype(np.float64)
    return array


def thin_volume(a, axes=MATLAB_AXES):
    a = as_array(a, "thin_volume", 1)
    if a.ndim != 3:
        raise error_for("thin_volume:not3D", "The input matrix must be 3D!")
    if not isinstance(axes, str) or sorted(axes) != sorted(MATLAB_AXES):
        raise error_for("thin_volume:badAxes",
                        f"axes must name the input's three axes, a permutation of 'y', 'x' and 'z' "
                        f"('yxz' or 'zyx'), not {axes!r}.")
    # MATLAB's volume (rows y, columns x, slices z) as a view of A, and that
    # view's axes in the order they lie in memory, the adjacent one first.
    to_matlab = [axes.index(axis) for axis in MATLAB_AXES]
    volume = a.transpose(to_matlab)
    stored = sorted(range(3), key=lambda axis: abs(volume.strides[axis]))
    held = volume.transpose(stored)
    if not held.flags.f_contiguous:
        held, stored = as_array(volume, "thin_volume", 1, "F"), [0, 1, 2]  # strided: read once into a copy
    skeleton = _thin_volume_axes.call(1, held, [float(stored.index(axis)) for axis in range(3)])
    return skeleton.reshape(volume.shape, order="F").transpose(np.argsort(to_matlab))


def normality_check(x, mu, sigma, alpha, ad_case):
    return bool(_normality_check.call(1, x, mu, sigma, alpha, ad_case)[0, 0])


def tiff_stack_dims(path):
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise error_for("tiff_stack_dims:notText",
                        f"The path must be a str, bytes or path object, not {type(path).__name__}.")
    return StackDims(*(int(n) for n in _tiff_stack_dims.call(1, path)[0]))


def gaussian(gateway, name):
    """The function NAME over GATEWAY: a Gaussian at the samples (x, y, z),
    elements of arrays of one shape (or shapes that broadcast), in that
    shape and layout. Python numbers go to the gateway directly, in the
    function's own frame: a call on one sample costs little more than the
    gateway's."""
    numbers = (float, int)

    def function(x, y, z, c, sxy, sz):
        if type(x) in numbers and type(y) in numbers and type(z) in numbers:
            return gateway.call(1, x, y, z, c, sxy, sz)[0, 0]
        samples = [as_array(t, name, k) for k, t in enumerate((x, y, z), 1)]
        try:
            shape = np.broadcast_shapes(*(t.shape for t in samples))
        except ValueError as error:
            raise error_for(f"{name}:shapeMismatch", f"x, y and z must be of one shape: {error}.") from error
        if any(t.shape != shape for t in samples):
            samples = [as_array(t, name, k, "C") for k, t in enumerate(np.broadcast_arrays(*samples), 1)]
        order = "F" if all(t.flags.f_contiguous for t in samples) else "C"
        flat = [t.ravel(order) for t in samples]
        v = gateway.call(1, *flat, c, sxy, sz).reshape(shape, order=order)
        return v[()] if v.ndim == 0 else v

    function.__name__ = function.__qualname__ = name
    return function


gauss3_eval = gaussian(_gauss3_eval, "gauss3_eval")
gauss3_eval_approx = gaussian(_gauss3_eval_approx, "gauss3_eval_approx")


def accum_derivs3(u, v, w, a, b, sxy, sz):
    samples = [np.ravel(as_array(t, "accum_derivs3", k)) for k, t in enumerate((u, v, w, a, b), 1)]
    g, h = _accum_derivs3.call(2, *samples, sxy, sz)
    return Derivatives(g.reshape(3), h)


def pair_blocks3(u, v, w, a):
    return _pair_blocks3.call(1, u, v, w, a)


def pairwise_offsets(p, q):
    points = [as_array(t, "pairwise_offsets", k) for k, t in enumerate((p, q), 1)]
    # A 1-d point list is one point; its axis is not in the result.
    dx, dy = _pairwise_offsets.call(2, *(t.reshape(1, -1) if t.ndim == 1 else t for t in points))
    kept = tuple(slice(None) if t.ndim != 1 else 0 for t in points)
    return Offsets(dx[kept], dy[kept])


def fill_nan(x, v):
    scalar = np.isscalar(x)
    x = as_array(x, "fill_nan", 1)
    if x.flags.f_contiguous:
        y = _fill_nan.call(1, x, v).reshape(x.shape, order="F")
    else:
        # Any other layout as C order, whose transpose is in Fortran order.
        x = as_array(x, "fill_nan", 1, "C")
        y = _fill_nan.call(1, x.T, v).reshape(x.shape[::-1], order="F").T
    return y[()] if scalar else y
