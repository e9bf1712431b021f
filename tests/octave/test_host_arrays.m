function tests = test_host_arrays
% Arrays in every form Octave hands a module (ranges, scalars, results of
% find, copies sharing their data), read in place by the .oct modules: the
% results are those of full arrays, and the caller's arrays stay unchanged.
tests = {@every_input_form, @inputs_left_unchanged, @outputs_independent, @large_outputs, ...
         @large_outputs_freed};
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

function large_outputs
% Outputs of 64 MiB and more, whose memory the .oct binding takes itself:
% zeros where the module relies on them, every value right, and each result
% an array of its own.
x = ones(9e6, 1);
x([1 end]) = NaN;
y1 = fill_nan(x, 2);
y2 = fill_nan(x, 2);
y1(2) = 5;
assert(isequal(y2([1 2 end-1 end]), [2; 1; 1; 2]) && all(y2(2:end-1) == 1) && y1(2) == 5);
a = false(512, 512, 256);   % 64 MiB of logicals
a(100:104, 200:204, 20:200) = true;
b = thin_volume(a);
assert(islogical(b) && isequal(size(b), size(a)));
outside_z = b(:, :, [1:19, 201:end]);
outside_x = b([1:99, 105:end], :, :);
assert(~any(outside_z(:)) && ~any(outside_x(:)) && nnz(b) > 100);
end

function large_outputs_freed
% A loop of large results, each cleared, keeps the process's memory flat
% (on Linux, where /proc tells the resident size).
if ~exist('/proc/self/statm', 'file')
  return
end
x = zeros(9e6, 1);
for k = 1:5
  y = fill_nan(x, 1);
  clear y
end
before = resident_bytes();
for k = 1:200
  y = fill_nan(x, 1);
  clear y
end
assert(resident_bytes() - before < 64 * 2^20, 'memory grew by %d bytes', resident_bytes() - before);
end

function bytes = resident_bytes
fid = fopen('/proc/self/statm');
pages = fscanf(fid, '%d');
fclose(fid);
bytes = pages(2) * 4096;
end
