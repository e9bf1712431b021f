"""The embedded host's modules, called through its C API with ctypes, to
compare what Python gets with what the embedded host gives for the same
column-major data. Only for calls that succeed: a module's error unwinds as a
C++ exception, which ctypes cannot take."""

import ctypes
import glob
import os

import numpy as np

_CLASSES = {np.dtype(bool): 3, np.dtype(np.float64): 6, np.dtype(np.float32): 7}
_DTYPES = {class_id: dtype for dtype, class_id in _CLASSES.items()}


class EmbeddedHost:
    def __init__(self, mex_dir, mx_library):
        self._mex_dir = mex_dir
        self._mx = ctypes.CDLL(mx_library, mode=ctypes.RTLD_GLOBAL)
        mx = self._mx
        mx.mxCreateNumericArray_730.restype = ctypes.c_void_p
        mx.mxCreateNumericArray_730.argtypes = [ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t), ctypes.c_int,
                                                ctypes.c_int]
        mx.mxGetData.restype = ctypes.c_void_p
        mx.mxGetData.argtypes = [ctypes.c_void_p]
        mx.mxGetClassID.restype = ctypes.c_int
        mx.mxGetClassID.argtypes = [ctypes.c_void_p]
        mx.mxGetNumberOfDimensions_730.restype = ctypes.c_size_t
        mx.mxGetNumberOfDimensions_730.argtypes = [ctypes.c_void_p]
        mx.mxGetDimensions_730.restype = ctypes.POINTER(ctypes.c_size_t)
        mx.mxGetDimensions_730.argtypes = [ctypes.c_void_p]
        mx.mxDestroyArray.argtypes = [ctypes.c_void_p]
        self._modules = {}

    def _module(self, name):
        if name not in self._modules:
            (path,) = glob.glob(os.path.join(self._mex_dir, name + ".mex*"))
            module = ctypes.CDLL(path)
            module.mexFunction.argtypes = [ctypes.c_int, ctypes.POINTER(ctypes.c_void_p), ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_void_p)]
            self._modules[name] = module
        return self._modules[name]

    def _to_host(self, value):
        value = np.asarray(value)
        shape = value.shape if value.ndim >= 2 else (value.size, 1)
        dims = (ctypes.c_size_t * len(shape))(*shape)
        array = self._mx.mxCreateNumericArray_730(len(shape), dims, _CLASSES[value.dtype], 0)
        data = np.asfortranarray(value).tobytes(order="F")
        if data:
            ctypes.memmove(self._mx.mxGetData(array), data, len(data))
        return array

    def _from_host(self, array):
        ndim = self._mx.mxGetNumberOfDimensions_730(array)
        dims = self._mx.mxGetDimensions_730(array)
        shape = tuple(dims[i] for i in range(ndim))
        dtype = _DTYPES[self._mx.mxGetClassID(array)]
        count = int(np.prod(shape))
        data = ctypes.string_at(self._mx.mxGetData(array), count * dtype.itemsize) if count else b""
        return np.frombuffer(data, dtype=dtype).reshape(shape, order="F").copy(order="F")

    def call(self, name, nlhs, *inputs):
        """The outputs of the module for inputs given as NumPy arrays (1-d
        ones are columns), as NumPy arrays."""
        arrays = [self._to_host(value) for value in inputs]
        prhs = (ctypes.c_void_p * max(len(arrays), 1))(*arrays)
        plhs = (ctypes.c_void_p * max(nlhs, 1))()
        try:
            self._module(name).mexFunction(nlhs, plhs, len(arrays), prhs)
            return tuple(self._from_host(plhs[i]) for i in range(nlhs))
        finally:
            for array in arrays + [plhs[i] for i in range(max(nlhs, 1)) if plhs[i]]:
                self._mx.mxDestroyArray(array)
