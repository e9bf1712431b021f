"""volkit: exact native functions for 3-D volume and microscopy analysis."""

from ._errors import Error, FileError, InputTypeError, InputValueError, OutOfMemory
from ._functions import (accum_derivs3, fill_nan, gauss3_eval, gauss3_eval_approx, normality_check, pair_blocks3,
                         pairwise_offsets, thin_volume, tiff_stack_dims)

__all__ = ["thin_volume", "normality_check", "tiff_stack_dims", "gauss3_eval", "gauss3_eval_approx",
           "accum_derivs3", "pair_blocks3", "pairwise_offsets", "fill_nan",
           "Error", "InputTypeError", "InputValueError", "FileError", "OutOfMemory"]
