"""Every function's main paths from Python through volkit.matlab: values,
dtypes, MATLAB shapes, Fortran order, owned memory, and the indexing rule
(which volkit's own functions follow too). NumPy's shapes and layouts are
tested in test_numpy_terms.py."""

import math

import numpy as np
import pytest
import tifffile

import volkit


def assert_matlab_output(array, dtype, shape):
    assert isinstance(array, np.ndarray)
    assert array.dtype == dtype and array.shape == shape
    assert array.flags.f_contiguous and array.flags.owndata


def test_gauss3_eval_is_exp_of_the_exponent_argument():
    v = volkit.matlab.gauss3_eval(1, 0, 2, [0, 0, 0], 1, 2)
    assert_matlab_output(v, np.float64, (1, 1))
    assert v[0, 0] == 0.36787944117144233 == math.exp(-1)


def test_gauss3_eval_reads_the_first_column_of_x():
    x = np.array([[0.0, 9.0], [1.0, 9.0], [2.0, 9.0]])
    v = volkit.matlab.gauss3_eval(x, np.zeros(3), np.zeros(3), np.zeros(3), 1.0, 1.0)
    assert_matlab_output(v, np.float64, (3, 1))
    assert v[:, 0].tolist() == [1.0, math.exp(-0.5), math.exp(-2.0)]


def test_gauss3_eval_approx_is_close_to_the_exact_value():
    v = volkit.matlab.gauss3_eval_approx(1, 0, 2, [0, 0, 0], 1, 2)
    assert_matlab_output(v, np.float64, (1, 1))
    assert v[0, 0] == 0.36823898553848267


def test_accum_derivs3_returns_gradient_and_hessian():
    g, h = volkit.matlab.accum_derivs3(1, 2, 3, 1, 0.5, 1, 2)
    assert_matlab_output(g, np.float64, (3, 1))
    assert_matlab_output(h, np.float64, (3, 3))
    assert g[:, 0].tolist() == [-1, -2, -3]
    assert h.tolist() == [[2, 2, 3], [2, 5, 6], [3, 6, 9.25]]


def test_pair_blocks3_couples_components():
    k = volkit.matlab.pair_blocks3([[1, 4]], [[2, 5]], [[3, 6]], [[1, 1]])
    assert_matlab_output(k, np.float64, (6, 6))
    assert k[0:3, 3:6].tolist() == [[8, 10, 12], [16, 20, 24], [24, 30, 36]]
    assert (k[3:6, 0:3] == k[0:3, 3:6].T).all()
    assert not k[0:3, 0:3].any()


def test_pairwise_offsets_rows_follow_p_and_columns_follow_q():
    # Non-square lists: swapping the axes of the result would not fit.
    p = np.array([[0.0, 0.0], [1.0, 1.0], [5.0, -2.0]])
    q = np.array([[3.0, 4.0], [10.0, 20.0]])
    dx, dy = volkit.matlab.pairwise_offsets(p, q)
    assert_matlab_output(dx, np.float64, (3, 2))
    assert_matlab_output(dy, np.float64, (3, 2))
    assert (dx == q[:, 0][None, :] - p[:, 0][:, None]).all()
    assert (dy == q[:, 1][None, :] - p[:, 1][:, None]).all()


def test_fill_nan_keeps_class_and_shape():
    x = np.array([[1.0, np.nan], [np.nan, 4.0]], dtype=np.float32)[:, :, None].repeat(3, axis=2)
    y = volkit.matlab.fill_nan(x, 0.1)
    assert_matlab_output(y, np.float32, (2, 2, 3))
    assert (y == np.where(np.isnan(x), np.float32(0.1), x)).all()
    assert volkit.matlab.fill_nan(np.empty((0, 3)), 1.0).shape == (0, 3)


@pytest.mark.parametrize("shape, matlab_shape", [
    ((2, 1, 3, 1, 2, 2), (2, 1, 3, 1, 2, 2)),  # six dimensions kept
    ((2, 3, 1, 1, 1, 1), (2, 3)),  # trailing singletons dropped, as MATLAB drops them
    ((4,), (4, 1)),  # a 1-d array is a column
])
def test_fill_nan_output_has_matlab_shape(shape, matlab_shape):
    x = np.arange(np.prod(shape), dtype=np.float64).reshape(shape)
    x.flat[::3] = np.nan
    y = volkit.matlab.fill_nan(x, -1.0)
    assert_matlab_output(y, np.float64, matlab_shape)
    assert (y.ravel(order="F") == np.where(np.isnan(x), -1.0, x).ravel(order="F")).all()


def test_normality_check_accepts_and_rejects():
    from statistics import NormalDist
    x = np.array([NormalDist(10, 2).inv_cdf((i - 0.5) / 200) for i in range(1, 201)])
    assert_matlab_output(volkit.matlab.normality_check(x, 10, 2, 0.05, 0), np.float64, (1, 1))
    assert volkit.matlab.normality_check(x, 10, 2, 0.05, 0)[0, 0] == 0
    assert volkit.matlab.normality_check(x, 12, 2, 0.05, 0)[0, 0] == 1


def test_thin_volume_of_a_block_is_its_centre():
    a = np.zeros((7, 7, 7), dtype=bool)
    a[1:6, 1:6, 1:6] = True
    b = volkit.matlab.thin_volume(a)
    assert_matlab_output(b, np.bool_, (7, 7, 7))
    assert np.argwhere(b).tolist() == [[3, 3, 3]]


def test_tiff_stack_dims_reads_height_width_and_pages(tmp_path):
    path = tmp_path / "stack.tif"
    tifffile.imwrite(path, np.zeros((3, 4, 5), np.uint8), photometric="minisblack")
    for given in (str(path), path):  # a str or a path object
        s = volkit.matlab.tiff_stack_dims(given)
        assert_matlab_output(s, np.float64, (1, 3))
        assert s.tolist() == [[4, 5, 3]]


# The indexing rule: a[i, j, k] in Python is A(i+1, j+1, k+1) in MATLAB. The
# embedded host gets the same column-major elements with MATLAB's dims; on
# these inputs, swapping two axes changes the result, so a binding that
# transposed would differ.
def bent_tube():
    a = np.zeros((9, 6, 5), dtype=bool)
    a[1:8, 1:3, 1:4] = True
    a[5:8, 1:5, 1:4] = True
    return a


def test_thin_volume_follows_the_indexing_rule(embedded):
    a = bent_tube()
    (expected,) = embedded.call("thin_volume", 1, a)
    for thin in (volkit.matlab.thin_volume, volkit.thin_volume):
        b = thin(a)
        assert (b == expected).all()
        swapped = thin(np.ascontiguousarray(a.transpose(1, 0, 2)))
        assert not (swapped.transpose(1, 0, 2) == b).all()


def test_pairwise_offsets_follows_the_indexing_rule(embedded):
    p = np.arange(8.0).reshape(4, 2) ** 2
    q = np.array([[0.5, -1.0], [2.0, 3.0], [7.0, 1.0]])
    for offsets in (volkit.matlab.pairwise_offsets, volkit.pairwise_offsets):
        assert all((ours == theirs).all() for ours, theirs in zip(offsets(p, q), embedded.call("pairwise_offsets", 2, p, q)))


@pytest.mark.parametrize("function, inputs", [
    ("fill_nan", lambda rng: (np.where(rng.random((5, 4, 3)) < 0.3, np.nan, rng.random((5, 4, 3))), 7.0)),
    ("pairwise_offsets", lambda rng: (rng.random((6, 2)), rng.random((4, 2)))),
    ("thin_volume", lambda rng: (bent_tube(),)),
    ("pair_blocks3", lambda rng: tuple(rng.random((5, 3)) for _ in range(4))),
])
@pytest.mark.parametrize("namespace", [volkit.matlab, volkit], ids=["matlab", "numpy"])
def test_fortran_and_c_layouts_give_the_same_bits(namespace, function, inputs):
    arguments = inputs(np.random.default_rng(7))
    nlhs = 2 if function == "pairwise_offsets" else 1
    fortran = [np.asfortranarray(a) if isinstance(a, np.ndarray) else a for a in arguments]
    c_order = [np.ascontiguousarray(a) if isinstance(a, np.ndarray) else a for a in arguments]
    strided = [np.asfortranarray(np.repeat(a, 2, axis=0))[::2] if isinstance(a, np.ndarray) else a
               for a in arguments]
    results = [getattr(namespace, function)(*args) for args in (fortran, c_order, strided)]
    if nlhs == 1:
        results = [(r,) for r in results]
    for other in results[1:]:
        for ours, theirs in zip(results[0], other):
            assert ours.tobytes(order="F") == theirs.tobytes(order="F")


def test_fortran_inputs_are_read_in_place_and_never_written():
    x = np.asfortranarray(np.array([[1.0, np.nan], [3.0, np.nan]]))
    before = x.copy()
    y = volkit.matlab.fill_nan(x, 2.0)
    assert not np.shares_memory(x, y)
    assert np.array_equal(x, before, equal_nan=True)


def test_large_outputs_own_memory_numpy_can_resize_and_free():
    x = np.arange(1 << 19, dtype=np.float64)  # 4 MiB: host memory on huge pages
    y = volkit.matlab.fill_nan(x, 0.0)
    assert_matlab_output(y, np.float64, (1 << 19, 1))
    y.resize((1 << 20, 1), refcheck=False)
    assert (y[: 1 << 19, 0] == x).all() and not y[1 << 19:].any()
    del y
