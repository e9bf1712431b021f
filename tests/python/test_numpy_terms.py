"""volkit on NumPy's terms: results shaped by their inputs, any layout read in
place where the function allows, and always the bits volkit.matlab (which
the digests and the embedded host hold to MATLAB's) gives for the same
elements."""

import sys
import tracemalloc

import numpy as np
import pytest

import volkit


def awkward(shape, dtype, seed):
    """Values with NaNs, infinities and -0 among them."""
    rng = np.random.default_rng(seed)
    x = rng.standard_normal(shape).astype(dtype)
    flat = x.reshape(-1)  # a view: x is C-ordered
    flat[::5] = np.nan
    flat[1::7] = -0.0
    flat[2::11] = np.inf
    return x


# Layouts of one logical array: each makes a view (or an array) of the values
# of a C-ordered array A, laid out as named.
LAYOUTS = {
    "C": lambda a: a,
    "F": np.asfortranarray,
    "strided": lambda a: np.repeat(a, 2, axis=-1)[..., ::2],
    "negative strides": lambda a: np.ascontiguousarray(a[::-1, ...])[::-1, ...],
    "transposed view": lambda a: np.ascontiguousarray(a.T).T,
}
SHAPES = [(5, 4, 3), (7,), (1, 6), (6, 1), (2, 3, 1), (1, 1, 4), (0, 3)]


def matlab_elements(result_of_matlab, shape):
    """volkit.matlab's result (MATLAB's shape) as an array of SHAPE."""
    return np.asarray(result_of_matlab).reshape(shape, order="F")


def same_bits(ours, theirs):
    assert ours.dtype == theirs.dtype and ours.shape == theirs.shape
    assert ours.tobytes(order="F") == theirs.tobytes(order="F")


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("shape", SHAPES, ids=str)
@pytest.mark.parametrize("dtype", [np.float64, np.float32])
def test_fill_nan_keeps_shape_and_layout_with_matlabs_bits(layout, shape, dtype):
    x = LAYOUTS[layout](awkward(shape, dtype, 1))
    y = volkit.fill_nan(x, 0.25)
    expected = matlab_elements(volkit.matlab.fill_nan(np.asfortranarray(x), 0.25), x.shape)
    same_bits(y, expected)
    if x.flags.f_contiguous or x.flags.c_contiguous:
        assert y.flags.f_contiguous == x.flags.f_contiguous and y.flags.c_contiguous == x.flags.c_contiguous


@pytest.mark.parametrize("function", ["gauss3_eval", "gauss3_eval_approx"])
@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("shape", SHAPES, ids=str)
def test_gaussians_are_shaped_by_their_samples_with_matlabs_bits(function, layout, shape):
    x, y, z = (LAYOUTS[layout](awkward(shape, np.float64, seed)) for seed in (2, 3, 4))
    c, sxy, sz = [0.25, -0.5, 1.0], 1.3, 2.1
    v = getattr(volkit, function)(x, y, z, c, sxy, sz)
    columns = [np.asfortranarray(t).reshape(-1, 1, order="F") for t in (x, y, z)]
    same_bits(v, matlab_elements(getattr(volkit.matlab, function)(*columns, c, sxy, sz), shape))
    if x.flags.c_contiguous != x.flags.f_contiguous:  # a layout that is one or the other is kept
        assert v.flags.c_contiguous == x.flags.c_contiguous


@pytest.mark.parametrize("function", ["gauss3_eval", "gauss3_eval_approx"])
def test_gaussians_broadcast_and_give_scalars_for_scalars(function):
    call = getattr(volkit, function)
    row = np.linspace(-2, 2, 5)
    v = call(row[None, :], row[:, None], 0.5, [0, 0, 0], 1.0, 2.0)
    expected = call(*(np.ascontiguousarray(t) for t in np.broadcast_arrays(row[None, :], row[:, None], 0.5)),
                    [0, 0, 0], 1.0, 2.0)
    same_bits(v, expected)
    for given in [(1, 0, 2), (1.0, np.float64(0), 2), (np.array(1.0), 0, 2)]:
        scalar = call(*given, [0, 0, 0], 1, 2)
        assert type(scalar) is np.float64
        assert scalar == getattr(volkit.matlab, function)(1, 0, 2, [0, 0, 0], 1, 2)[0, 0]


@pytest.mark.parametrize("x, expected_type", [
    (np.nan, np.float64), (np.float32(np.nan), np.float32), (np.array(np.nan), np.ndarray),
])
def test_fill_nan_of_a_scalar_is_a_scalar_and_of_a_0d_array_a_0d_array(x, expected_type):
    y = volkit.fill_nan(x, 3)
    assert type(y) is expected_type and np.shape(y) == () and y == 3


def test_results_of_the_other_functions_take_numpys_types():
    from statistics import NormalDist
    sample = [NormalDist(0, 1).inv_cdf((i - 0.5) / 100) for i in range(1, 101)]
    assert volkit.normality_check(sample, 0, 1, 0.05, 0) is False
    assert volkit.normality_check(sample, 3, 1, 0.05, 0) is True
    rng = np.random.default_rng(5)
    u, v, w, a, b = (rng.standard_normal((6, 4)) for _ in range(5))
    g, h = derivatives = volkit.accum_derivs3(u, v, w, a, b, 1.3, 2.1)
    assert isinstance(derivatives, volkit.Derivatives) and derivatives.g is g and derivatives.h is h
    # The samples in NumPy's flat order.
    expected = volkit.matlab.accum_derivs3(*(t.reshape(-1, 1) for t in (u, v, w, a, b)), 1.3, 2.1)
    same_bits(g, expected[0].reshape(3))
    same_bits(h, expected[1])
    p, q = rng.standard_normal((4, 2)), rng.standard_normal((3, 2))
    offsets = volkit.pairwise_offsets(p, q)
    assert isinstance(offsets, volkit.Offsets)
    for ours, theirs in zip(offsets, volkit.matlab.pairwise_offsets(p, q)):
        same_bits(ours, theirs)
    one_point = volkit.pairwise_offsets(p[1], q)
    same_bits(one_point.dx, offsets.dx[1])
    same_bits(volkit.pairwise_offsets(p, q[2]).dy, offsets.dy[:, 2])


def test_tiff_stack_dims_is_a_named_tuple_of_ints(tmp_path):
    import tifffile
    path = tmp_path / "stack.tif"
    tifffile.imwrite(path, np.zeros((3, 4, 5), np.uint8), photometric="minisblack")
    dims = volkit.tiff_stack_dims(path)
    assert dims == volkit.StackDims(height=4, width=5, slices=3)
    assert all(type(n) is int for n in dims)


def random_volume(shape, seed):
    rng = np.random.default_rng(seed)
    field = rng.random(shape)
    for axis in range(3):  # smoothed noise: blobs with holes, which thin differently by axis order
        field = (field + np.roll(field, 1, axis) + np.roll(field, -1, axis)) / 3
    return field > 0.5


# A stack as tifffile reads it, (pages, height, width) in C order, holds the
# volume MATLAB reads from the same file, A(y, x, z), as stack[z, y, x].
@pytest.mark.parametrize("seed", range(6))
def test_thin_volume_of_a_stack_is_matlabs_skeleton_of_the_same_file(seed):
    stack = random_volume((9, 13, 11), seed)
    matlab_volume = np.asfortranarray(stack.transpose(1, 2, 0))
    expected = volkit.matlab.thin_volume(matlab_volume).transpose(2, 0, 1)
    skeleton = volkit.thin_volume(stack, axes="zyx")
    same_bits(skeleton, expected)
    # The default order reads the stack as rows z, columns y, slices x: another skeleton.
    assert not np.array_equal(volkit.thin_volume(stack), skeleton)


AXES = ["yxz", "xyz", "zyx", "yzx", "xzy", "zxy"]


@pytest.mark.parametrize("axes", AXES)
@pytest.mark.parametrize("layout", LAYOUTS)
def test_thin_volume_in_any_axis_order_and_layout(axes, layout):
    # The same MATLAB volume (rows y, columns x, slices z) stored with its
    # axes in the order AXES names, in each layout.
    volume = random_volume((10, 12, 9), 7)
    expected_matlab = volkit.matlab.thin_volume(np.asfortranarray(volume))
    to_axes = ["yxz".index(axis) for axis in axes]
    a = LAYOUTS[layout](np.ascontiguousarray(volume.transpose(to_axes)))
    skeleton = volkit.thin_volume(a, axes=axes)
    same_bits(skeleton, np.ascontiguousarray(expected_matlab.transpose(to_axes)))


@pytest.mark.parametrize("shape", [(6, 7, 1), (1, 6, 7), (6, 1, 7), (1, 1, 5), (0, 4, 4)], ids=str)
def test_thin_volume_takes_volumes_with_size_one_axes(shape):
    a = np.ones(shape, bool)
    if a.size:
        a[tuple(s // 2 for s in shape)] = True
    skeleton = volkit.thin_volume(a)
    assert skeleton.shape == shape and skeleton.dtype == np.bool_
    # The same volume stored the other way round thins alike.
    same_bits(np.ascontiguousarray(volkit.thin_volume(np.ascontiguousarray(a.transpose(2, 1, 0)), axes="zxy")
                                   .transpose(2, 1, 0)), np.ascontiguousarray(skeleton))
    if shape[2] != 1:  # MATLAB's own arrays keep every axis but a trailing one
        same_bits(np.ascontiguousarray(skeleton), np.ascontiguousarray(volkit.matlab.thin_volume(a)))


def traced_beyond_result(call):
    """What NumPy allocated during CALL at its peak beyond CALL's result, in bytes."""
    tracemalloc.start()
    try:
        tracemalloc.reset_peak()
        baseline = tracemalloc.get_traced_memory()[0]
        result = call()
        return tracemalloc.get_traced_memory()[1] - baseline - result.nbytes
    finally:
        tracemalloc.stop()


# The input is read in place: NumPy traces every array it allocates, so a
# copy of the input shows as a peak beyond the result of the copy's size. A
# strided view, which is copied, and volkit.matlab's C-ordered input show
# that the measure sees copies.
@pytest.mark.parametrize("call, copied", [
    (lambda x, s: volkit.fill_nan(x, 0.0), 0),
    (lambda x, s: volkit.fill_nan(x.T, 0.0), 0),
    (lambda x, s: volkit.gauss3_eval(x, x, x, [0, 0, 0], 1.0, 1.0), 0),
    (lambda x, s: volkit.thin_volume(s, axes="zyx"), 0),
    (lambda x, s: volkit.thin_volume(s), 0),
    (lambda x, s: volkit.matlab.fill_nan(x, 0.0), 8 << 20),
    (lambda x, s: volkit.fill_nan(x[:, ::2], 0.0), 4 << 20),
], ids=["fill_nan C", "fill_nan F (a C array's transpose)", "gauss3_eval C", "thin_volume zyx", "thin_volume C yxz", "matlab.fill_nan C",
        "fill_nan strided"])
def test_inputs_are_read_without_a_copy(call, copied):
    x = awkward((1024, 1024), np.float64, 8)  # 8 MiB, C-ordered
    stack = random_volume((32, 512, 512), 9)  # 8 MiB of bool, (z, y, x) in C order
    beyond = traced_beyond_result(lambda: call(x, stack))
    assert copied <= beyond < copied + (1 << 20), beyond


class Unconvertible:
    def __array__(self, dtype=None, copy=None):
        raise TypeError("injected: no array here")


class FailingReal(np.ndarray):
    """A complex array whose real part cannot be copied: the copy a complex
    input gets fails."""

    @property
    def real(self):
        return Unconvertible()


def test_a_failed_copy_of_a_complex_input_releases_it_once():
    z = np.zeros((3, 1), complex, order="F").view(FailingReal)
    before = sys.getrefcount(z)
    for _ in range(200):  # a double release would free z long before the end
        with pytest.raises(volkit.InputTypeError) as raised:
            volkit.matlab.gauss3_eval(z, 0.0, 0.0, [0, 0, 0], 1.0, 1.0)
        assert raised.value.identifier == "gauss3_eval:notConvertible"
        assert "injected" in str(raised.value.__cause__)
    del raised  # its traceback holds the frame of FailingReal.real, and so z
    assert sys.getrefcount(z) == before
