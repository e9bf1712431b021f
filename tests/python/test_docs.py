"""The docstrings: made from the help files, with Python examples that run
as written, call forms that name the help files' inputs, and stubs that
match the functions."""

import ast
import doctest
import inspect
import pathlib

import numpy as np
import pytest

import volkit
from volkit import _help

ROOT = pathlib.Path(__file__).resolve().parents[2]
NAMES = ["thin_volume", "normality_check", "tiff_stack_dims", "gauss3_eval", "gauss3_eval_approx", "accum_derivs3",
         "pair_blocks3", "pairwise_offsets", "fill_nan"]


@pytest.mark.parametrize("name", NAMES)
def test_docstring_example_runs_as_written(name):
    function = getattr(volkit, name)
    (test,) = doctest.DocTestFinder().find(function, name, globs={"np": np, "volkit": volkit})
    result = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE).run(test)
    assert result.attempted > 0 and result.failed == 0


@pytest.mark.parametrize("name", NAMES)
def test_docstring_holds_the_help_text_and_names_its_inputs(name):
    function = getattr(volkit, name)
    lines = _help.help_text(name)
    assert lines[0].split()[0] == name.upper()
    assert lines[0] in function.__doc__ and "a[i, j, k] is MATLAB's" in function.__doc__
    call = next(line for line in lines if f"{name.upper()}(" in line and "=" in line)
    inputs = call.split("(", 1)[1].split(")", 1)[0].replace(" ", "").lower().split(",")
    assert [p.replace("_", "") for p in inspect.signature(function).parameters] == inputs


def test_stubs_match_the_functions():
    stubs = ast.parse((ROOT / "python" / "volkit" / "__init__.pyi").read_text())
    declared = {node.name: [a.arg for a in node.args.args] for node in stubs.body if isinstance(node, ast.FunctionDef)}
    assert declared == {name: list(inspect.signature(getattr(volkit, name)).parameters) for name in NAMES}
