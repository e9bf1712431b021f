function tests = test_parallel_batch
tests = {@parcellfun_matches_loop};
end

% A batch of stacks through parcellfun (Octave's parallel package, worker
% processes) gives what a serial loop gives. MATLAB's parfor is documented
% in the README, not run here.
function parcellfun_matches_loop
if ~exist('OCTAVE_VERSION', 'builtin')
  return;
end
pkg('load', 'parallel');
unload = onCleanup(@() pkg('unload', 'parallel'));
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() remove_folder(folder));
rand('state', 5);  %#ok<RAND>
sizes = [14 12 9; 9 16 11; 12 12 12; 10 15 8; 16 9 10];
paths = cell(1, size(sizes, 1));
for k = 1:size(sizes, 1)
  paths{k} = write_stack(folder, sprintf('stack%d.tif', k), sizes(k, :));
end
[skeletons, counts] = parcellfun(2, @analyse_stack, paths, 'UniformOutput', false, 'VerboseLevel', 0);
for k = 1:numel(paths)
  [skeleton, row] = analyse_stack(paths{k});
  assert(isequal(counts{k}, row), 'stack %d: parcellfun gave [%s], the loop [%s]', k, ...
         num2str(counts{k}), num2str(row));
  assert(isequal(skeletons{k}, skeleton), 'stack %d: the skeletons differ', k);
  assert(isequal(size(skeleton), sizes(k, :)));
  assert(row(2) > 0 && row(2) < row(1), 'stack %d: thinning left %d of %d voxels', k, row(2), row(1));
end
end

% Probe, read, fill the dropouts (pixels of value 0, NaN after reading),
% threshold and thin: the skeleton and [object voxels, skeleton voxels].
function [skeleton, row] = analyse_stack(path)
dims = tiff_stack_dims(path);
stack = zeros(dims);
for k = 1:dims(3)
  stack(:, :, k) = double(imread(path, k));
end
stack(stack == 0) = NaN;
filled = fill_nan(stack, 255);
mask = filled > 128;
skeleton = thin_volume(mask);
row = [nnz(mask) nnz(skeleton)];
end

% A bright box with a few dropouts inside and outside it, over a dim noisy
% background, as 8-bit pages.
function path = write_stack(folder, name, dims)
stack = uint8(20 + 60 * rand(dims));
stack(3:end - 2, 3:end - 2, 2:end - 1) = 200;
stack(rand(dims) < 0.03) = 0;
path = fullfile(folder, name);
imwrite(stack(:, :, 1), path);
for k = 2:dims(3)
  imwrite(stack(:, :, k), path, 'WriteMode', 'append');
end
end
