#!/usr/bin/env python3
"""Writes the seed corpus and the regression inputs of the gateway fuzzer.

Each input is one call, spelled in the byte stream gateway_fuzzer.cpp reads
through libFuzzer's FuzzedDataProvider: its choices (module, counts, class,
dimensions, values) are single bytes taken from the end of the input, bulk
data and text from the front. The choices below must follow the order in
which the fuzzer consumes them; if that order changes, rerun this script.

Seeds: one well-formed call per module (and a few per path form for
tiff_stack_dims), so that fuzzing starts from calls that reach the cores.
Regressions: the calls that once read past an input.

Usage: make_gateway_inputs.py <tests/fuzz folder>
"""
import pathlib
import sys

MODULES = ["gauss3_eval", "gauss3_eval_approx", "accum_derivs3", "pair_blocks3", "pairwise_offsets",
           "thin_volume", "normality_check", "fill_nan", "tiff_stack_dims"]
# Indices into the fuzzer's tables.
LARGE_DIMS = [64, 257, 1000, 1 << 20, 10000000, 2147483647, 2147483648, 4294967297, 1 << 30, 1 << 40]
CLASS_DOUBLE, CLASS_SINGLE, CLASS_LOGICAL = 0, 3, 4
SPECIAL = {0.05: 12, "nan": 18}
FILES = ["one.tif", "pages.tif", "big.tif", "motorola.tif", "imagej.tif", "imagej_huge.tif",
         "imagej_negative.tif", "private_tag.tif", "empty.tif", "text.tif", "header_only.tif", "loop.tif",
         "folder", "missing.tif"]


class Call:
    def __init__(self, module):
        self.front = bytearray()
        self.choices = []
        self.choose(MODULES.index(module))
        self.choose(1)  # the module's own argument counts

    def choose(self, value):
        self.choices.append(value)

    def data(self):
        return bytes(self.front) + bytes(reversed(self.choices))

    def dims(self, dims):
        self.choose(len(dims))
        for d in dims:
            if d in LARGE_DIMS:
                self.choose(0)
                self.choose(LARGE_DIMS.index(d))
            else:
                self.choose(1)
                self.choose(d)
        count = 1
        for d in dims:
            count *= d
        return count

    def double(self, dims, values=None, class_index=CLASS_DOUBLE):
        """A real double (or single) array; values are small integers, 0.05 or "nan"."""
        self.choose(4)  # a numeric array
        self.choose(class_index)
        self.choose(1)  # real
        count = self.dims(dims)
        values = values if values is not None else [0] * count
        assert len(values) == count
        if count:
            self.choose(3)  # each value chooses its own form
            for v in values:
                if isinstance(v, int):
                    self.choose(1)
                    self.choose(v + 4)
                else:
                    self.choose(0)
                    self.choose(SPECIAL[v])

    def logical(self, dims, fill):
        self.choose(4)
        self.choose(CLASS_LOGICAL)
        count = self.dims(dims)
        self.front += bytes([fill]) * count
        self.choose(1)  # kept to 0 and 1

    def path(self, form, name):
        self.choose(FILES.index(name))
        self.choose(form)  # 0 the full path, 1 "~/name", 2 the bare name

    def char_path(self, form, name):
        self.choose(2)
        self.path(form, name)

    def string_path(self, form, name):
        self.choose(3)
        self.path(form, name)

    def empty_cell(self):
        self.choose(0)
        self.choose(0)
        self.choose(0)


def gauss3(module, x_dims, rows):
    call = Call(module)
    call.double(x_dims)
    for _ in range(2):
        call.double([rows, 1], list(range(rows)))
    call.double([1, 3], [0, 0, 0])
    call.double([], [1])
    call.double([], [2])
    return call


def derivs(u_dims, rows):
    call = Call("accum_derivs3")
    call.double(u_dims)
    for _ in range(4):
        call.double([rows, 1], [1] * rows)
    call.double([], [1])
    call.double([], [2])
    return call


def seeds():
    yield "gauss3_eval", gauss3("gauss3_eval", [2, 1], 2)
    yield "gauss3_eval_approx", gauss3("gauss3_eval_approx", [3, 2], 3)
    yield "accum_derivs3", derivs([2, 1], 2)
    call = Call("pair_blocks3")
    for k in range(4):
        call.double([3, 2], [k, 1, -1, 2, 0, 3])
    yield "pair_blocks3", call
    call = Call("pairwise_offsets")
    call.double([3, 2], [0, 1, 2, 3, 4, 4])
    call.double([2, 2], [1, -1, 2, -2])
    yield "pairwise_offsets", call
    call = Call("thin_volume")
    call.logical([4, 4, 4], 1)
    yield "thin_volume", call
    call = Call("normality_check")
    call.double([8, 1], [-3, -2, -1, 0, 0, 1, 2, 3])
    call.double([], [0])
    call.double([], [1])
    call.double([], [0.05])
    call.double([], [0])
    yield "normality_check", call
    call = Call("fill_nan")
    call.double([2, 2], [1, "nan", 3, "nan"])
    call.double([], [0])
    yield "fill_nan", call
    call = Call("fill_nan")
    call.double([3, 1], ["nan", 1, 2], CLASS_SINGLE)
    call.double([], [-1])
    yield "fill_nan_single", call
    for form, maker, name in [(0, "char_path", "pages.tif"), (1, "char_path", "imagej.tif"),
                              (0, "string_path", "big.tif"), (0, "char_path", "loop.tif")]:
        call = Call("tiff_stack_dims")
        getattr(call, maker)(form, name)
        yield "tiff_stack_dims_" + name.split(".")[0], call


def regressions():
    # Input 1 with rows but no elements: the cores read M elements that are not there.
    for module in ["gauss3_eval", "gauss3_eval_approx"]:
        yield module + "_rows_without_elements", gauss3(module, [5, 0], 5)
        call = Call(module)
        call.double([10000000, 0])
        yield module + "_ten_million_rows_without_elements", call
    yield "accum_derivs3_rows_without_elements", derivs([5, 0], 5)
    call = Call("accum_derivs3")
    call.double([10000000, 0])
    yield "accum_derivs3_ten_million_rows_without_elements", call
    # An empty array whose other dimensions multiply past 64 bits.
    call = Call("fill_nan")
    call.double([0, 1 << 40, 1 << 40])
    call.double([], [0])
    yield "fill_nan_empty_with_overflowing_dimensions", call


def main():
    root = pathlib.Path(sys.argv[1])
    for folder, inputs in [(root / "corpus" / "gateways", seeds()), (root / "regressions" / "gateways", regressions())]:
        folder.mkdir(parents=True, exist_ok=True)
        for name, call in inputs:
            (folder / name).write_bytes(call.data())


if __name__ == "__main__":
    main()
