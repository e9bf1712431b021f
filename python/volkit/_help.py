"""Docstrings of the nine functions of volkit and of volkit.matlab, made from
the module help files that MATLAB's and Octave's help show (installed in
volkit/help): a Python call form, the shapes on NumPy's terms and the rules
of the binding first, then the help text itself, its MATLAB example replaced
by the Python one below, which the tests run."""

import inspect
import pathlib
import re

HELP_DIR = pathlib.Path(__file__).resolve().parent / "help"

BINDING = """\
From Python, on NumPy's terms: arrays are NumPy arrays in any layout and
results are shaped by the inputs, with the elements MATLAB computes, bit for
bit. Element-wise functions (fill_nan, gauss3_eval, gauss3_eval_approx) read
C- and Fortran-ordered inputs in place and give a result of the input's
shape and layout (a scalar input gives a NumPy scalar); other layouts
(strided or reversed views) are copied once first. A 1-d sample gives a 1-d
result. Python numbers, lists and tuples are MATLAB literals (double; True
and False logical); NumPy arrays and scalars, memoryviews and objects with
__array__ keep their dtype: bool is logical, float64 double, float32 single, and nothing is converted to another precision
(float32 where double is required raises, as in MATLAB). Two results come as
a named tuple. volkit.matlab holds the same functions with MATLAB's shapes,
for code ported line by line. Errors raise volkit.Error (InputTypeError,
InputValueError, FileError, OutOfMemory) whose .identifier and message are
MATLAB's."""

MATLAB_BINDING = """\
From Python, with MATLAB's shapes (volkit.matlab): arrays are NumPy arrays,
indexed so that a[i, j, k] is MATLAB's A(i+1, j+1, k+1): the same shape gives
the same result as in MATLAB. Inputs in Fortran order (numpy.asfortranarray)
are read in place; other layouts are copied once first. A 1-d array of n
elements is an n-by-1 column. Python numbers, lists and tuples are MATLAB
literals (double; True and False logical); NumPy arrays and scalars,
memoryviews and objects with __array__ keep their dtype: bool is logical, float64 double, float32 single, and nothing is converted to
another precision (float32 where double is required raises, as in MATLAB).
Outputs are new Fortran-ordered arrays that own their memory, with MATLAB's
shapes (a 1-by-3 row has shape (1, 3)). Errors raise volkit.Error
(InputTypeError, InputValueError, FileError, OutOfMemory) whose .identifier
and message are MATLAB's."""

# What each function of volkit takes and gives on NumPy's terms.
SHAPES = {
    "thin_volume": """\
A is a bool array of three dimensions (any of them may be 1), in any layout,
read in place. AXES names A's axes as MATLAB's rows y, columns x and slices
z: the default 'yxz' thins A as MATLAB thins an array of A's shape
(a[i, j, k] is A(i+1, j+1, k+1)); for a stack of pages as tifffile reads it,
shape (pages, height, width), thin_volume(stack, axes="zyx") gives the
skeleton MATLAB's thin_volume gives for the same file read page by page
into rows y, columns x and slices z, indexed as the stack is. The skeleton
is a bool array of A's shape: a view, in A's axis order, of the one volume
the thinning keeps in MATLAB's order.""",
    "normality_check": """\
X is the sorted sample (a 1-d array); the result is a bool, True where
MATLAB's is 1 (normality rejected).""",
    "tiff_stack_dims": """\
PATH is a str, bytes or path object; the result is the named tuple
StackDims(height, width, slices) of ints.""",
    "gauss3_eval": """\
X, Y and Z are arrays of one shape (or shapes that broadcast), one sample
per element; the result has their shape and layout, a NumPy float64 for
scalars. C holds the centre (cx, cy, cz).""",
    "gauss3_eval_approx": """\
X, Y and Z are arrays of one shape (or shapes that broadcast), one sample
per element; the result has their shape and layout, a NumPy float64 for
scalars. C holds the centre (cx, cy, cz).""",
    "accum_derivs3": """\
U, V, W, A and B hold one sample per element, taken in NumPy's flat (C)
order; the result is the named tuple Derivatives(g, h), g of shape (3,) and
h of shape (3, 3).""",
    "pair_blocks3": """\
U, V, W and A are M-by-N arrays, one row per sample and one column per
Gaussian, as in MATLAB (C-ordered ones are copied once); K is 3N-by-3N.""",
    "pairwise_offsets": """\
P is an m-by-2 and Q an n-by-2 array of points (x, y); the result is the
named tuple Offsets(dx, dy) of m-by-n arrays. A 1-d P or Q of two elements
is one point, and its axis is left out of the result.""",
    "fill_nan": """\
X is a float64 or float32 array of any shape and layout; Y has X's shape,
dtype and layout (a 0-d X gives a 0-d Y, a scalar X a NumPy scalar).""",
}

# The Python example of each function of volkit (numpy as np and volkit
# imported), showing what the MATLAB example of its help file shows.
EXAMPLES = {
    "thin_volume": """\
>>> a = np.zeros((7, 7, 7), dtype=bool)
>>> a[1:6, 1:6, 1:6] = True  # a solid 5x5x5 block thins to its centre voxel
>>> np.argwhere(volkit.thin_volume(a)).tolist()
[[3, 3, 3]]
>>> stack = np.zeros((3, 5, 4), dtype=bool)  # tifffile's (pages, height, width)
>>> stack[1, 1:4, 1:3] = True
>>> b = volkit.thin_volume(stack, axes="zyx")  # MATLAB's skeleton of the same file
>>> b.shape, bool((b == volkit.thin_volume(stack.transpose(1, 2, 0)).transpose(2, 0, 1)).all())
((3, 5, 4), True)""",
    "normality_check": """\
>>> from statistics import NormalDist
>>> x = [NormalDist(10, 2).inv_cdf((i - 0.5) / 200) for i in range(1, 201)]
>>> volkit.normality_check(x, 10, 2, 0.05, 0)  # evenly spaced quantiles of N(10, 2^2)
False
>>> volkit.normality_check(x, 12, 2, 0.05, 0)  # against a mean that is off
True""",
    "tiff_stack_dims": """\
>>> import os, tempfile, tifffile
>>> with tempfile.TemporaryDirectory() as folder:  # three 4-by-5 pages
...     path = os.path.join(folder, "stack.tif")
...     tifffile.imwrite(path, np.ones((3, 4, 5), np.uint8), photometric="minisblack")
...     volkit.tiff_stack_dims(path)
StackDims(height=4, width=5, slices=3)""",
    "gauss3_eval": """\
>>> float(volkit.gauss3_eval(1, 0, 2, [0, 0, 0], 1, 2))  # one width from the centre each way
0.36787944117144233
>>> volkit.gauss3_eval(np.array([[0.0, 1.0]]), 0.0, 0.0, [0, 0, 0], 1, 2).shape
(1, 2)""",
    "gauss3_eval_approx": """\
>>> float(volkit.gauss3_eval_approx(1, 0, 2, [0, 0, 0], 1, 2))
0.36823898553848267
>>> float(volkit.gauss3_eval(1, 0, 2, [0, 0, 0], 1, 2))
0.36787944117144233""",
    "accum_derivs3": """\
>>> g, h = volkit.accum_derivs3(1, 2, 3, 1, 0.5, 1, 2)
>>> g.tolist()
[-1.0, -2.0, -3.0]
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
([[3.0], [2.0]], [[4.0], [3.0]])
>>> volkit.pairwise_offsets([0, 0], [[3, 4], [1, 1]]).dx.tolist()  # one point p
[3.0, 1.0]""",
    "fill_nan": """\
>>> volkit.fill_nan([1, np.nan, 3], 0)
array([1., 0., 3.])
>>> volkit.fill_nan(np.array([[np.nan, 2]], np.float32), 0.1)
array([[0.1, 2. ]], dtype=float32)""",
}

# The examples of volkit.matlab: MATLAB's shapes.
MATLAB_EXAMPLES = {
    "thin_volume": """\
>>> a = np.zeros((7, 7, 7), dtype=bool, order="F")
>>> a[1:6, 1:6, 1:6] = True  # a solid 5x5x5 block thins to its centre voxel
>>> np.argwhere(volkit.matlab.thin_volume(a)).tolist()
[[3, 3, 3]]""",
    "normality_check": """\
>>> from statistics import NormalDist
>>> x = [NormalDist(10, 2).inv_cdf((i - 0.5) / 200) for i in range(1, 201)]
>>> volkit.matlab.normality_check(x, 10, 2, 0.05, 0)  # evenly spaced quantiles of N(10, 2^2)
array([[0.]])
>>> volkit.matlab.normality_check(x, 12, 2, 0.05, 0)  # against a mean that is off
array([[1.]])""",
    "tiff_stack_dims": """\
>>> import os, tempfile, tifffile
>>> with tempfile.TemporaryDirectory() as folder:  # three 4-by-5 pages
...     path = os.path.join(folder, "stack.tif")
...     tifffile.imwrite(path, np.ones((3, 4, 5), np.uint8), photometric="minisblack")
...     volkit.matlab.tiff_stack_dims(path)
array([[4., 5., 3.]])""",
    "gauss3_eval": """\
>>> v = volkit.matlab.gauss3_eval(1, 0, 2, [0, 0, 0], 1, 2)  # one width from the centre each way
>>> v.shape, v.item()
((1, 1), 0.36787944117144233)""",
    "gauss3_eval_approx": """\
>>> volkit.matlab.gauss3_eval_approx(1, 0, 2, [0, 0, 0], 1, 2).item()
0.36823898553848267
>>> volkit.matlab.gauss3_eval(1, 0, 2, [0, 0, 0], 1, 2).item()
0.36787944117144233""",
    "accum_derivs3": """\
>>> g, h = volkit.matlab.accum_derivs3(1, 2, 3, 1, 0.5, 1, 2)
>>> g.tolist()
[[-1.0], [-2.0], [-3.0]]
>>> h.tolist()
[[2.0, 2.0, 3.0], [2.0, 5.0, 6.0], [3.0, 6.0, 9.25]]""",
    "pair_blocks3": """\
>>> k = volkit.matlab.pair_blocks3([[1, 4]], [[2, 5]], [[3, 6]], [[1, 1]])  # one sample, two components
>>> k[0:3, 3:6].tolist()
[[8.0, 10.0, 12.0], [16.0, 20.0, 24.0], [24.0, 30.0, 36.0]]""",
    "pairwise_offsets": """\
>>> dx, dy = volkit.matlab.pairwise_offsets([[0, 0], [1, 1]], [[3, 4]])
>>> dx.tolist(), dy.tolist()
([[3.0], [2.0]], [[4.0], [3.0]])""",
    "fill_nan": """\
>>> volkit.matlab.fill_nan([[1, np.nan, 3]], 0)
array([[1., 0., 3.]])
>>> volkit.matlab.fill_nan([1, np.nan, 3], 0).shape  # a 1-d array is a column
(3, 1)""",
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


def call_form(name, function, lines):
    """name(parameters) -> outputs, the outputs named as the help file's
    call form names them."""
    pattern = re.compile(r"^\s*(\[[^\]]*\]|\w+)\s*=\s*" + name.upper() + r"\(")
    outputs = next(match.group(1) for match in map(pattern.match, lines) if match)
    outputs = ", ".join(o.strip().lower() for o in outputs.strip("[]").split(","))
    if "," in outputs:
        outputs = f"({outputs})"
    return f"{name}{inspect.signature(function)} -> {outputs}"


def docstring(function, binding, examples, shapes):
    name = function.__name__
    lines = help_text(name)
    text = "\n".join(line.rstrip() for line in without_example(lines)).strip("\n")
    example = "\n".join("   " + line for line in examples[name].splitlines())
    shape = f"{shapes[name]}\n\n" if shapes else ""
    return (f"{call_form(name, function, lines)}\n\n{shape}{binding}\n\n"
            f"The help text MATLAB and Octave show:\n\n{text}\n\n   Example (Python):\n{example}\n")


def document(functions, matlab_functions):
    """Gives each function of volkit and of volkit.matlab its docstring."""
    for function in functions:
        function.__doc__ = docstring(function, BINDING, EXAMPLES, SHAPES)
    for function in matlab_functions:
        function.__doc__ = docstring(function, MATLAB_BINDING, MATLAB_EXAMPLES, None)
