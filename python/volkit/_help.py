"""Docstrings of the nine functions, made from the module help files that
MATLAB's and Octave's help show (installed in volkit/help): a Python call
form and the rules of the binding first, then the help text itself, its
MATLAB example replaced by the Python one below, which the tests run."""

import inspect
import pathlib
import re

HELP_DIR = pathlib.Path(__file__).resolve().parent / "help"

BINDING = """\
From Python: arrays are NumPy arrays, indexed so that a[i, j, k] is MATLAB's
A(i+1, j+1, k+1): the same shape gives the same result as in MATLAB. Inputs
in Fortran order (numpy.asfortranarray) are read in place; other layouts are
copied once first. A 1-d array of n elements is an n-by-1 column. Python
numbers, lists and tuples are MATLAB literals (double; True and False
logical); NumPy arrays and scalars, memoryviews and objects with __array__
keep their dtype: bool is logical, float64 double, float32 single, and
nothing is converted to another precision (float32 where double is required
raises, as in MATLAB). Outputs are new Fortran-ordered arrays
that own their memory, with MATLAB's shapes (a 1-by-3 row has shape (1, 3)).
Errors raise volkit.Error (InputTypeError, InputValueError, FileError,
OutOfMemory) whose .identifier and message are MATLAB's."""

# The Python example of each function (numpy as np and volkit imported),
# showing what the MATLAB example of its help file shows.
EXAMPLES = {
    "thin_volume": """\
>>> a = np.zeros((7, 7, 7), dtype=bool)
>>> a[1:6, 1:6, 1:6] = True  # a solid 5x5x5 block thins to its centre voxel
>>> np.argwhere(volkit.thin_volume(a)).tolist()
[[3, 3, 3]]""",
    "normality_check": """\
>>> from statistics import NormalDist
>>> x = [NormalDist(10, 2).inv_cdf((i - 0.5) / 200) for i in range(1, 201)]
>>> volkit.normality_check(x, 10, 2, 0.05, 0)  # evenly spaced quantiles of N(10, 2^2)
array([[0.]])
>>> volkit.normality_check(x, 12, 2, 0.05, 0)  # against a mean that is off
array([[1.]])""",
    "tiff_stack_dims": """\
>>> import os, tempfile, tifffile
>>> with tempfile.TemporaryDirectory() as folder:  # three 4-by-5 pages
...     path = os.path.join(folder, "stack.tif")
...     tifffile.imwrite(path, np.ones((3, 4, 5), np.uint8), photometric="minisblack")
...     volkit.tiff_stack_dims(path)
array([[4., 5., 3.]])""",
    "gauss3_eval": """\
>>> v = volkit.gauss3_eval(1, 0, 2, [0, 0, 0], 1, 2)  # one width from the centre each way
>>> v.shape, v.item()
((1, 1), 0.36787944117144233)""",
    "gauss3_eval_approx": """\
>>> volkit.gauss3_eval_approx(1, 0, 2, [0, 0, 0], 1, 2).item()
0.36823898553848267
>>> volkit.gauss3_eval(1, 0, 2, [0, 0, 0], 1, 2).item()
0.36787944117144233""",
    "accum_derivs3": """\
>>> g, h = volkit.accum_derivs3(1, 2, 3, 1, 0.5, 1, 2)
>>> g.tolist()
[[-1.0], [-2.0], [-3.0]]
>>> h.tolist()
[[2.0, 2.0, 3.0], [2.0, 5.0, 6.0], [3.0, 6.0, 9.25]]""",
    "pair_blocks3": """\
>>> k = volkit.pair_blocks3([[1, 4]], [[2, 5]], [[3, 6]], [[1, 1]])  # one sample, two components
>>> k[0:3, 3:6].tolist()
[[8.0, 10.0, 12.0], [16.0, 20.0, 24.0], [24.0, 30.0, 36.0]]
>>> bool((k[3:6, 0:3] == k[0:3, 3:6].T).all()), bool(k[0:3, 0:3].any())
(True, False)""",
    "pairwise_offsets": """\
>>> dx, dy = volkit.pairwise_offsets([[0, 0], [1, 1]], [[3, 4]])
>>> dx.tolist(), dy.tolist()
([[3.0], [2.0]], [[4.0], [3.0]])""",
    "fill_nan": """\
>>> volkit.fill_nan([[1, np.nan, 3]], 0)
array([[1., 0., 3.]])
>>> volkit.fill_nan(np.array([[np.nan, 2]], np.float32), 0.1)
array([[0.1, 2. ]], dtype=float32)""",
}


def help_text(name):
    """The help file's leading comment block, less the comment characters."""
    lines = []
    for line in (HELP_DIR / f"{name}.m").read_text(encoding="utf-8").splitlines():
        if not line.startswith("%"):
            break
        lines.append(line[1:])
    return lines


def without_example(lines):
    """The help text less its Example block (the header and the indented
    lines after it, up to the first empty line)."""
    kept, skipping = [], False
    for line in lines:
        if line.strip() == "Example:":
            skipping = True
        elif skipping and not line.strip():
            skipping = False
        elif not skipping:
            kept.append(line)
    return kept


def call_form(name, parameters, lines):
    """name(parameters) -> outputs, the outputs named as the help file's
    call form names them."""
    pattern = re.compile(r"^\s*(\[[^\]]*\]|\w+)\s*=\s*" + name.upper() + r"\(")
    outputs = next(match.group(1) for match in map(pattern.match, lines) if match)
    outputs = ", ".join(o.strip().lower() for o in outputs.strip("[]").split(","))
    if "," in outputs:
        outputs = f"({outputs})"
    return f"{name}({', '.join(parameters)}) -> {outputs}"


def docstring(function):
    name = function.__name__
    lines = help_text(name)
    parameters = list(inspect.signature(function).parameters)
    text = "\n".join(line.rstrip() for line in without_example(lines)).strip("\n")
    example = "\n".join("   " + line for line in EXAMPLES[name].splitlines())
    return (f"{call_form(name, parameters, lines)}\n\n{BINDING}\n\n"
            f"The help text MATLAB and Octave show:\n\n{text}\n\n   Example (Python):\n{example}\n")


def document(functions):
    """Gives each function its docstring."""
    for function in functions:
        function.__doc__ = docstring(function)
