"""The docstrings: made from the help files, with Python examples that run
as written, call forms that name the help files' inputs, and stubs that
match the functions."""

import ast
import doctest
import inspect
import pathlib
import sys

import numpy as np
import pytest

import volkit
from volkit import _help

ROOT = pathlib.Path(__file__).resolve().parents[2]
NAMES = ["thin_volume", "normality_check", "tiff_stack_dims", "gauss3_eval", "gauss3_eval_approx", "accum_derivs3",
         "pair_blocks3", "pairwise_offsets", "fill_nan"]


NAMESPACES = [pytest.param(volkit, id="numpy"), pytest.param(volkit.matlab, id="matlab")]


@pytest.mark.parametrize("namespace", NAMESPACES)
@pytest.mark.parametrize("name", NAMES)
def test_docstring_example_runs_as_written(namespace, name):
    function = getattr(namespace, name)
    (test,) = doctest.DocTestFinder().find(function, name, globs={"np": np, "volkit": volkit})
    result = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE).run(test)
    assert result.attempted > 0 and result.failed == 0


@pytest.mark.parametrize("namespace, rule", [(volkit, "on NumPy's terms"), (volkit.matlab, "a[i, j, k] is MATLAB's")],
                         ids=["numpy", "matlab"])
@pytest.mark.parametrize("name", NAMES)
def test_docstring_holds_the_help_text_and_names_its_inputs(namespace, rule, name):
    function = getattr(namespace, name)
    lines = _help.help_text(name)
    assert lines[0].split()[0] == name.upper()
    assert lines[0] in function.__doc__ and rule in function.__doc__
    call = next(line for line in lines if f"{name.upper()}(" in line and "=" in line)
    inputs = call.split("(", 1)[1].split(")", 1)[0].replace(" ", "").lower().split(",")
    # The help file's inputs, then (volkit's thin_volume) keywords of Python's own.
    required = [p.name for p in inspect.signature(function).parameters.values() if p.default is p.empty]
    assert [p.replace("_", "") for p in required] == inputs


def test_thin_volume_docstring_says_which_call_gives_matlabs_skeleton():
    assert 'thin_volume(stack, axes="zyx") gives the\nskeleton MATLAB' in volkit.thin_volume.__doc__


def stub_parameters(path):
    stubs = ast.parse(path.read_text())
    return {node.name: [a.arg for a in node.args.args] for node in stubs.body if isinstance(node, ast.FunctionDef)}


@pytest.mark.parametrize("stub, module, names", [
    ("__init__.pyi", volkit, NAMES),
    ("matlab.pyi", volkit.matlab, NAMES),
    ("dask.pyi", "volkit.dask", None),
])
def test_stubs_match_the_functions(stub, module, names):
    if isinstance(module, str):
        module = pytest.importorskip(module)
        names = module.__all__[:-1]  # less ChunkedInputError
    declared = stub_parameters(ROOT / "python" / "volkit" / stub)
    assert declared == {name: list(inspect.signature(getattr(module, name)).parameters) for name in names}


USES = """\
import numpy as np
import dask.array as da
import volkit
import volkit.dask

dims: volkit.StackDims = volkit.tiff_stack_dims("stack.tif")
height: int = dims.height
skeleton: np.ndarray = volkit.thin_volume(np.zeros((3, 4, 5), bool), axes="zyx")
rejected: bool = volkit.normality_check([1.0, 2.0], 0, 1, 0.05, 0)
g = volkit.accum_derivs3(1, 2, 3, 1, 0.5, 1, 2).g
version: str = volkit.__version__
row: np.ndarray = volkit.matlab.tiff_stack_dims("stack.tif")
filled: da.Array = volkit.dask.fill_nan(da.zeros((4, 4)), 0.0)
dx: da.Array = volkit.dask.pairwise_offsets(da.zeros((4, 2)), da.zeros((3, 2))).dx
"""


def test_mypy_reads_the_stubs(tmp_path, monkeypatch):
    """mypy checks code using volkit, volkit.matlab and volkit.dask against
    the stubs, and finds a wrong use."""
    api = pytest.importorskip("mypy.api")
    package_root = pathlib.Path(volkit.__file__).resolve().parents[1]
    if package_root.name not in ("site-packages", "dist-packages"):  # the build tree's package
        monkeypatch.setenv("MYPYPATH", str(package_root))
    good, bad, config = tmp_path / "good.py", tmp_path / "bad.py", tmp_path / "mypy.ini"
    good.write_text(USES)
    bad.write_text("import volkit\nheight: str = volkit.tiff_stack_dims('stack.tif').height\n")
    # Dask's own sources are not what is checked here.
    config.write_text("[mypy]\n\n[mypy-dask.*]\nfollow_imports = skip\n")
    arguments = ["--config-file", str(config), "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
                 "--python-executable", sys.executable]
    out, err, status = api.run(arguments + [str(good)])
    assert status == 0, out + err
    out, err, status = api.run(arguments + [str(bad)])
    assert status == 1 and "Incompatible types in assignment" in out, out + err
