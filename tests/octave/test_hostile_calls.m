function tests = test_hostile_calls
% Calls that once crashed a host or read memory an input does not own, and
% other wrong classes and shapes, each group in a child process.
tests = {@rows_without_elements, @gaussian_classes_and_shapes, @other_modules_classes_and_shapes, ...
         @huge_ranges_and_diagonals_are_checked_unexpanded, @object_named_double, ...
         @outputs_beyond_memory};
end

function rows_without_elements
% Input 1 gives the sample count by its rows; an M-by-0 array has none of them.
big = 'zeros(1e7, 1)';
expect_calls_in_child({
  ['v = gauss3_eval(zeros(1e7, 0), ' big ', ' big ', [0 0 0], 1, 1)'], 'gauss3_eval:tooFewElements'
  ['v = gauss3_eval_approx(zeros(1e7, 0), ' big ', ' big ', [0 0 0], 1, 1)'], 'gauss3_eval_approx:tooFewElements'
  ['[g, H] = accum_derivs3(zeros(1e7, 0), ' big ', ' big ', ' big ', ' big ', 1, 1)'], 'accum_derivs3:tooFewElements'
  'v = gauss3_eval(zeros(5, 0), zeros(5, 1), zeros(5, 1), [0 0 0], 1, 1)', 'gauss3_eval:tooFewElements'
  'v = gauss3_eval_approx(zeros(5, 2, 0), zeros(5, 1), zeros(5, 1), [0 0 0], 1, 1)', 'gauss3_eval_approx:tooFewElements'
  '[g, H] = accum_derivs3(zeros(5, 0), ones(5, 1), ones(5, 1), ones(5, 1), ones(5, 1), 1, 1)', 'accum_derivs3:tooFewElements'
  'v = gauss3_eval(zeros(0, 5), {}, '''', [], [], int8([]))', 'returns'
  '[g, H] = accum_derivs3(zeros(0, 5), {}, '''', [], [], [], [])', 'returns'
});
end

function gaussian_classes_and_shapes
expect_calls_in_child({
  'v = gauss3_eval(sparse([1; 2]), [1; 2], [1; 2], [0 0 0], 1, 1)', 'gauss3_eval:notRealDouble'
  'v = gauss3_eval([1; 2], [1; 2], [1; 2], sparse([0 0 0]), 1, 1)', 'gauss3_eval:notRealDouble'
  'v = gauss3_eval([1; 2], [1; 2], [1; 2], {0, 0, 0}, 1, 1)', 'gauss3_eval:notRealDouble'
  'v = gauss3_eval(1, 1, 1, [0 0 0], true, 1)', 'gauss3_eval:notRealDouble'
  'v = gauss3_eval(1, 1, 1, [0 0 0], 1, zeros(1, 0))', 'gauss3_eval:tooFewElements'
  'v = gauss3_eval_approx([1; 2], [1; 2], zeros(2, 0), [0 0 0], 1, 1)', 'gauss3_eval_approx:tooFewElements'
  'v = gauss3_eval_approx(1, 1, 1, zeros(3, 0), 1, 1)', 'gauss3_eval_approx:tooFewElements'
  '[g, H] = accum_derivs3(1, 1, 1, 1, 1, sparse(1), 1)', 'accum_derivs3:notRealDouble'
  '[g, H] = accum_derivs3(1, 1, 1, 1, 1, 1, struct())', 'accum_derivs3:notRealDouble'
  'K = pair_blocks3(sparse(zeros(3, 2)), zeros(3, 2), zeros(3, 2), zeros(3, 2))', 'pair_blocks3:notRealDouble'
  'K = pair_blocks3(zeros(3, 2), zeros(3, 1), zeros(3, 2), zeros(3, 2))', 'pair_blocks3:tooFewElements'
  'K = pair_blocks3(zeros(3, 2), zeros(3, 2), zeros(3, 2), single(zeros(3, 2)))', 'pair_blocks3:notRealDouble'
  'K = pair_blocks3(zeros(0, 5), {}, '''', [])', 'returns'
});
end

function other_modules_classes_and_shapes
expect_calls_in_child({
  '[dx, dy] = pairwise_offsets(sparse(zeros(2, 2)), [1 2])', 'pairwise_offsets:notRealDouble'
  '[dx, dy] = pairwise_offsets(int32([1 2]), [1 2])', 'pairwise_offsets:notRealDouble'
  '[dx, dy] = pairwise_offsets(zeros(2, 0), [1 2])', 'pairwise_offsets:not2D'
  '[dx, dy] = pairwise_offsets(zeros(0, 2), zeros(5, 2))', 'returns'
  'B = thin_volume(sparse(true(3, 3)))', 'thin_volume:not3D'
  'B = thin_volume(zeros(3, 3, 3))', 'thin_volume:notLogical'
  'B = thin_volume(false(0, 4, 5))', 'returns'
  'd = normality_check(sparse([1 2 3]), 0, 1, 0.05, 0)', 'normality_check:notRealDouble'
  'd = normality_check([1 2 3], 0, 1, 0.05, sparse(0))', 'normality_check:notRealDouble'
  'd = normality_check([1 2 3], zeros(0, 1), 1, 0.05, 0)', 'normality_check:tooFewElements'
  'd = normality_check([1 2 3], 0, 1, 0.05, zeros(1, 0))', 'normality_check:tooFewElements'
  'Y = fill_nan(sparse([NaN 1]), 0)', 'fill_nan:notReal'
  'Y = fill_nan([NaN 1], sparse(0))', 'fill_nan:badFill'
  'Y = fill_nan(complex([NaN 1]), 0)', 'fill_nan:notReal'
  'Y = fill_nan([NaN 1], zeros(1, 0))', 'fill_nan:emptyFill'
  'Y = fill_nan(zeros(5, 0), [])', 'returns'
  's = tiff_stack_dims(sparse(1))', 'tiff:inputError'
  's = tiff_stack_dims({})', 'tiff:inputError'
  's = tiff_stack_dims(char(zeros(1, 0)))', 'tiff:inputError'
});
end

% A range or a diagonal matrix is refused by its class and size, without
% being expanded first (which would not fit in memory).
function huge_ranges_and_diagonals_are_checked_unexpanded
expect_calls_in_child({
  's = tiff_stack_dims(1:1e10)', 'tiff:inputError'
  'd = normality_check(1:1e10, 0, 1, 0.05, 0)', 'normality_check:tooLarge'
  'B = thin_volume(eye(1e5))', 'thin_volume:not3D'
  'assert(isequal(fill_nan([NaN 2], 3:5), [3 2]))', 'returns'
  'assert(isequal(fill_nan(eye(2) * NaN, 5), [5 0; 0 5]))', 'returns'
});
end

% An object whose class is named double is no double array: as a fill
% value it is refused, and its elements cannot be read.
function object_named_double
if ~exist('OCTAVE_VERSION', 'builtin')
  return;  % MATLAB's built-in classes cannot be redefined
end
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() confirm_and_remove(folder));
write_double_class(folder);
expect_calls_in_child({
  sprintf('addpath(''%s''); Y = fill_nan([NaN 1], double())', folder), 'fill_nan:badFill'
  'Y = fill_nan(double(), 1)', 'fill_nan:error'
  'd = normality_check(double(), 0, 1, 0.05, 0)', 'normality_check:error'
});
end

% An output that no memory can hold (28.8 GB, and 80 GB twice) is the
% function's outOfMemory error, whichever host fails to allocate it.
function outputs_beyond_memory
expect_calls_in_child({
  'K = pair_blocks3(zeros(0, 20000), 0, 0, 0)', 'pair_blocks3:outOfMemory'
  '[dx, dy] = pairwise_offsets(ones(1e5, 2), ones(1e5, 2))', 'pairwise_offsets:outOfMemory'
});
end

function confirm_and_remove(folder)
confirm_recursive_rmdir(false, 'local');
rmdir(folder, 's');
end
