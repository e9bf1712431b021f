function tests = test_host_arrays
% Arrays in every form Octave hands a module (ranges, scalars, results of
% find, copies sharing their data), read in place by the .oct modules: the
% results are those of full arrays, and the caller's arrays stay unchanged.
tests = {@every_input_form, @inputs_left_unchanged, @outputs_independent};
end

function every_input_form
cases = {
  @() fill_nan(1:4, 0),                 [1 2 3 4]        % a range
  @() fill_nan(find([0 1 1 0 1]), 0),   [2 3 5]          % an index from find
  @() fill_nan(NaN, 2),                 2                % a scalar in and out
  @() fill_nan(single(NaN), 2),         single(2)
};
for k = 1:rows(cases)
  y = cases{k, 1}();
  assert(isequal(y, cases{k, 2}) && strcmp(class(y), class(cases{k, 2})), 'case %d', k);
end
[dx, dy] = pairwise_offsets(0:1, [4 6; 5 8]);   % a 1x2 range as one point
assert(isequal(dx, [4 5]) && isequal(dy, [5 7]));
end

function inputs_left_unchanged
x = [NaN 1 NaN];
shared = x;          % shares its data with x until one of them is written
y = fill_nan(shared, 0);
assert(isequal(y, [0 1 0]) && isequal(isnan(x), [true false true]) && isequal(isnan(shared), isnan(x)));
a = true(4, 4, 4);
b = thin_volume(a);
assert(all(a(:)) && islogical(b) && isequal(size(b), [4 4 4]));
end

function outputs_independent
% Two calls on the same input give two arrays: writing one leaves the other.
x = [NaN 2];
y1 = fill_nan(x, 1);
y2 = fill_nan(x, 1);
y1(2) = 5;
assert(isequal(y2, [1 2]) && isequal(y1, [1 5]));
end
