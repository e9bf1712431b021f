"""volkit's functions with MATLAB's shapes and argument conventions.

The functions of ``volkit`` follow NumPy's conventions; these nine take and
give exactly what MATLAB's do, for code ported line by line from MATLAB: a
1-d input is an n-by-1 column, outputs are Fortran-ordered arrays with
MATLAB's shapes (``gauss3_eval`` gives M-by-1, ``tiff_stack_dims`` a 1-by-3
row of doubles, ``normality_check`` a 1-by-1 array), trailing singleton
dimensions dropped. Each calls its module's gateway with MATLAB's argument
order and output count (docstrings are added by ``volkit._help``).
"""

from . import (_accum_derivs3, _fill_nan, _gauss3_eval, _gauss3_eval_approx, _normality_check, _pair_blocks3,
               _pairwise_offsets, _thin_volume, _tiff_stack_dims)

__all__ = ["thin_volume", "normality_check", "tiff_stack_dims", "gauss3_eval", "gauss3_eval_approx",
           "accum_derivs3", "pair_blocks3", "pairwise_offsets", "fill_nan"]


def thin_volume(a):
    return _thin_volume.call(1, a)


def normality_check(x, mu, sigma, alpha, ad_case):
    return _normality_check.call(1, x, mu, sigma, alpha, ad_case)


def tiff_stack_dims(path):
    return _tiff_stack_dims.call(1, path)


def gauss3_eval(x, y, z, c, sxy, sz):
    return _gauss3_eval.call(1, x, y, z, c, sxy, sz)


def gauss3_eval_approx(x, y, z, c, sxy, sz):
    return _gauss3_eval_approx.call(1, x, y, z, c, sxy, sz)


def accum_derivs3(u, v, w, a, b, sxy, sz):
    return _accum_derivs3.call(2, u, v, w, a, b, sxy, sz)


def pair_blocks3(u, v, w, a):
    return _pair_blocks3.call(1, u, v, w, a)


def pairwise_offsets(p, q):
    return _pairwise_offsets.call(2, p, q)


def fill_nan(x, v):
    return _fill_nan.call(1, x, v)
