"""volkit: exact native functions for 3-D volume and microscopy analysis.

The nine functions of the MATLAB and Octave toolkit, over NumPy arrays, with
the same bits: thin_volume, normality_check, tiff_stack_dims, gauss3_eval,
gauss3_eval_approx, accum_derivs3, pair_blocks3, pairwise_offsets, fill_nan.
help(volkit.NAME) shows each one's call form, inputs, outputs, errors and an
example; errors raise volkit.Error.
"""

from ._errors import Error, FileError, InputTypeError, InputValueError, OutOfMemory
from ._functions import (accum_derivs3, fill_nan, gauss3_eval, gauss3_eval_approx, normality_check, pair_blocks3,
                         pairwise_offsets, thin_volume, tiff_stack_dims)
from ._help import document

document([thin_volume, normality_check, tiff_stack_dims, gauss3_eval, gauss3_eval_approx, accum_derivs3, pair_blocks3,
          pairwise_offsets, fill_nan])
del document

__all__ = ["thin_volume", "normality_check", "tiff_stack_dims", "gauss3_eval", "gauss3_eval_approx",
           "accum_derivs3", "pair_blocks3", "pairwise_offsets", "fill_nan",
           "Error", "InputTypeError", "InputValueError", "FileError", "OutOfMemory"]
