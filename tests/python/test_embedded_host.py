"""Property tests: on random inputs volkit.matlab gets the same bits and
shapes as the embedded host gives for the same column-major data."""

import numpy as np
from hypothesis import given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import volkit

# Any doubles, NaN and infinities included, and rows that fit in a small call.
doubles = st.floats(allow_nan=True, allow_infinity=True, width=64)
rows = st.integers(min_value=0, max_value=40)


def columns(m, count):
    return st.tuples(*[hnp.arrays(np.float64, (m, 1), elements=doubles) for _ in range(count)])


def same_bits(ours, theirs):
    ours = ours if isinstance(ours, tuple) else (ours,)
    assert [(o.dtype, o.shape, o.tobytes(order="F")) for o in ours] == \
           [(t.dtype, t.shape, t.tobytes(order="F")) for t in theirs]


@settings(max_examples=60, deadline=None)
@given(data=st.data(), m=rows, approx=st.booleans())
def test_gauss3_evaluation(embedded, data, m, approx):
    x, y, z = data.draw(columns(m, 3))
    c = data.draw(hnp.arrays(np.float64, (3, 1), elements=st.floats(-1e3, 1e3)))
    sxy, sz = data.draw(st.tuples(st.floats(0.01, 100), st.floats(0.01, 100)))
    name = "gauss3_eval_approx" if approx else "gauss3_eval"
    same_bits(getattr(volkit.matlab, name)(x, y, z, c, sxy, sz),
              embedded.call(name, 1, x, y, z, c, np.array(sxy), np.array(sz)))


@settings(max_examples=60, deadline=None)
@given(data=st.data(), m=rows)
def test_accum_derivs3(embedded, data, m):
    inputs = data.draw(columns(m, 5))
    sxy, sz = data.draw(st.tuples(st.floats(0.01, 100), st.floats(0.01, 100)))
    same_bits(volkit.matlab.accum_derivs3(*inputs, sxy, sz),
              embedded.call("accum_derivs3", 2, *inputs, np.array(sxy), np.array(sz)))


@settings(max_examples=60, deadline=None)
@given(p=hnp.arrays(np.float64, st.tuples(rows, st.just(2)), elements=doubles),
       q=hnp.arrays(np.float64, st.tuples(rows, st.just(2)), elements=doubles))
def test_pairwise_offsets(embedded, p, q):
    same_bits(volkit.matlab.pairwise_offsets(p, q), embedded.call("pairwise_offsets", 2, p, q))


@settings(max_examples=60, deadline=None)
@given(x=hnp.arrays(st.sampled_from([np.float64, np.float32]), hnp.array_shapes(min_dims=2, max_dims=4, max_side=6),
                    elements=st.floats(allow_nan=True, width=32)),
       v=st.floats(width=32))
def test_fill_nan(embedded, x, v):
    same_bits(volkit.matlab.fill_nan(x, v), embedded.call("fill_nan", 1, x, np.array(v)))


@settings(max_examples=40, deadline=None)
@given(a=hnp.arrays(np.bool_, st.tuples(*[st.integers(2, 9)] * 3)))
def test_thin_volume(embedded, a):
    same_bits(volkit.matlab.thin_volume(a), embedded.call("thin_volume", 1, a))
