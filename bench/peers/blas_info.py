#!/usr/bin/env python3
"""Which BLAS NumPy runs and which of its kernels: threadpoolctl's account
(Debian's python3-threadpoolctl) where it is installed, OpenBLAS's own
openblas_get_config and openblas_get_corename otherwise.

Usage: blas_info.py   (prints the one line that describe() returns)

OpenBLAS picks its kernel when it loads, from the processor unless
OPENBLAS_CORETYPE names another; bench/report_runner.py runs every peer
without that override, so the line printed under the peers' environment
names the kernel their figures come from.
"""


def describe():
    import numpy  # loads NumPy's BLAS, which threadpoolctl then finds

    try:
        from threadpoolctl import threadpool_info
    except ImportError:
        threadpool_info = None
    if threadpool_info:
        for pool in threadpool_info():
            if pool.get("user_api") == "blas":
                return "%s %s, %s kernel, %s thread(s), %s threading" % (
                    pool.get("internal_api"), pool.get("version"), pool.get("architecture"),
                    pool.get("num_threads"), pool.get("threading_layer"))
    import ctypes

    for name in ("libopenblas.so.0", "libblas.so.3"):
        try:
            lib = ctypes.CDLL(name)
            lib.openblas_get_config.restype = ctypes.c_char_p
            lib.openblas_get_corename.restype = ctypes.c_char_p
            return "%s, %s kernel" % (lib.openblas_get_config().decode(), lib.openblas_get_corename().decode())
        except (OSError, AttributeError):
            continue
    return "numpy %s, BLAS unknown" % numpy.__version__


if __name__ == "__main__":
    print(describe())
