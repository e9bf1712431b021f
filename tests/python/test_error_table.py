"""Every error of every function, as tests/error_table.tsv lists it: the
identifier and the exact message reach Python as they reach MATLAB. The
embedded host's and the Octave suites read the same table."""

import importlib
import os
import pathlib

import numpy as np
import pytest

import volkit

TABLE = pathlib.Path(__file__).resolve().parent.parent / "error_table.tsv"
PLATFORM = "windows" if os.name == "nt" else "posix"
DTYPES = {"double": np.float64, "complex": np.complex128, "single": np.float32, "logical": np.bool_,
          "int16": np.int16, "int32": np.int32}


def table_rows():
    rows = []
    for number, line in enumerate(TABLE.read_text(encoding="utf-8").splitlines(), start=1):
        if not line or line.startswith("#"):
            continue
        function, outputs, arguments, identifier, message, on = line.split("\t")
        if on in ("all", PLATFORM):
            rows.append(pytest.param(function, int(outputs), arguments, identifier, message.replace("\\n", "\n"),
                                     id=f"{TABLE.name}:{number}"))
    return rows


def table_argument(token):
    """One argument in the table's notation: a number, 'text', or class:MxN...[=value]."""
    if token.startswith("'"):
        return token[1:-1].replace("\\0", "\0")
    if ":" not in token:
        return np.array([[float(token)]])
    class_name, _, rest = token.partition(":")
    dims, _, value = rest.partition("=")
    shape = tuple(int(d) for d in dims.split("x"))
    return np.full(shape, float(value or 0), dtype=DTYPES[class_name], order="F")


@pytest.mark.parametrize("function, outputs, arguments, identifier, message", table_rows())
def test_every_error_carries_its_identifier_and_message(function, outputs, arguments, identifier, message):
    module = importlib.import_module(f"volkit._{function}")
    args = [] if arguments == "-" else [table_argument(token) for token in arguments.split(" ")]
    with pytest.raises(volkit.Error) as raised:
        module.call(outputs, *args)
    assert (raised.value.identifier, str(raised.value)) == (identifier, message)
