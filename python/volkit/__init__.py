"""volkit: exact native functions for 3-D volume and microscopy analysis.

The nine functions of the MATLAB and Octave toolkit, over NumPy arrays, with
the same bits: thin_volume, normality_check, tiff_stack_dims, gauss3_eval,
gauss3_eval_approx, accum_derivs3, pair_blocks3, pairwise_offsets, fill_nan.
They follow NumPy's conventions (inputs in any layout, results shaped by
their inputs, named tuples); volkit.matlab holds the same nine with MATLAB's
shapes, for code ported from MATLAB, and volkit.dask takes Dask arrays.
help(volkit.NAME) shows each one's call form, inputs, outputs, errors and an
example; errors raise volkit.Error.
"""

from . import matlab
from ._errors import Error, FileError, InputTypeError, InputValueError, OutOfMemory
from ._functions import (Derivatives, Offsets, StackDims, accum_derivs3, fill_nan, gauss3_eval, gauss3_eval_approx,
                         normality_check, pair_blocks3, pairwise_offsets, thin_volume, tiff_stack_dims)
from ._help import document
from ._version import __version__

document([thin_volume, normality_check, tiff_stack_dims, gauss3_eval, gauss3_eval_approx, accum_derivs3, pair_blocks3,
          pairwise_offsets, fill_nan], [getattr(matlab, name) for name in matlab.__all__])
del document

__all__ = ["thin_volume", "normality_check", "tiff_stack_dims", "gauss3_eval", "gauss3_eval_approx",
           "accum_derivs3", "pair_blocks3", "pairwise_offsets", "fill_nan", "matlab",
           "StackDims", "Derivatives", "Offsets",
           "Error", "InputTypeError", "InputValueError", "FileError", "OutOfMemory", "__version__"]
