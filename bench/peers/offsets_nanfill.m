function offsets_nanfill(moddir, repeats, format)
%OFFSETS_NANFILL  Octave's own expressions beside the modules, called from Octave.
%   Run from the shell, with and without huge pages for Octave's arrays:
%
%      octave-cli --eval "addpath('bench/peers'); offsets_nanfill('build/release/oct')"
%      GLIBC_TUNABLES=glibc.malloc.hugetlb=1 octave-cli --eval "..."
%
%   MODDIR is the folder of the modules: build/release/oct for the .oct
%   function files an Octave user gets by default, build/release/octave for
%   the .mex files of build_mex. Prints medians of REPEATS calls (default 5)
%   after one warm-up call, each module call alternating with its Octave
%   expression: implicit expansion against pairwise_offsets (5000x5000 and
%   20000x2000 points), Y = X; Y(isnan(Y)) = v against fill_nan (5*10^7
%   doubles and singles, 1 % NaN), and gauss3_eval alone (10^6 samples), to
%   compare one module folder with another.
%
%   offsets_nanfill(moddir, repeats, 'json') prints instead one line of JSON,
%   the rows of bench/peers/peer_output.py, for bench/report.py.
addpath(moddir);
if nargin < 2
  repeats = 5;
end
as_json = nargin > 2 && strcmp(format, 'json');
rows = {};
shapes = [5000 5000; 20000 2000];
for k = 1:2
  m = shapes(k, 1); n = shapes(k, 2);
  p = 2000 * rand(m, 2) - 1000;
  q = 2000 * rand(n, 2) - 1000;
  t = alternating_medians({@() expansion(p, q), @() offsets(p, q)}, repeats);
  t_peer = t(1); t_module = t(2);
  rows(end+1:end+2) = {row('octave_implicit_expansion', sprintf('%dx%d', m, n), t_peer, repeats), ...
                       row('octave_pairwise_offsets', sprintf('%dx%d', m, n), t_module, repeats)};
  if ~as_json
    printf('octave implicit expansion m=%d n=%d: %8.1f ms %6.2f ns/entry\n', m, n, t_peer * 1e3, t_peer / (m * n) * 1e9);
    printf('octave pairwise_offsets   m=%d n=%d: %8.1f ms %6.2f ns/entry\n', m, n, t_module * 1e3, t_module / (m * n) * 1e9);
  end
end
clear p q
count = 5e7;
for cls = {'double', 'single'}
  x = rand(count, 1, cls{1});
  x(rand(count, 1) < 0.01) = NaN;
  t = alternating_medians({@() assign_fill(x, 0), @() nan_fill(x, 0)}, repeats);
  t_peer = t(1); t_module = t(2);
  bytes = count * (1 + strcmp(cls{1}, 'double')) * 4;
  size_text = sprintf('%d %s', count, cls{1});
  rows(end+1:end+2) = {row('octave_isnan_assign', size_text, t_peer, repeats), ...
                       row('octave_fill_nan', size_text, t_module, repeats)};
  clear x
  if ~as_json
    printf('octave Y(isnan(Y)) = v %s n=%d: %8.1f ms %6.2f GB/s\n', cls{1}, count, t_peer * 1e3, bytes / t_peer / 1e9);
    printf('octave fill_nan        %s n=%d: %8.1f ms %6.2f GB/s\n', cls{1}, count, t_module * 1e3, bytes / t_module / 1e9);
  end
end
samples = 1e6;
u = randn(samples, 3);
t_gauss = alternating_medians({@() gauss(u)}, repeats);
rows{end+1} = row('octave_gauss3_eval', sprintf('%d', samples), t_gauss, repeats);
if as_json
  printf('%s\n', jsonencode(struct('peer', 'octave', 'info', struct('octave', version(), 'modules', ...
                                   which('fill_nan')), 'rows', {rows})));
else
  printf('octave gauss3_eval n=%d: %8.1f ms\n', samples, t_gauss * 1e3);
end
end

function r = row(name, size_text, seconds, repeats)
% One row of bench/peers/peer_output.py (the median only).
r = struct('case', name, 'size', size_text, 'median_s', seconds, 'repeats', repeats);
end

% The median time of each call, the calls timed in turn after one warm-up
% call each, so that all of them see the same state of the machine.
function t = alternating_medians(calls, repeats)
cellfun(@(f) f(), calls);
times = zeros(repeats, numel(calls));
for r = 1:repeats
  for k = 1:numel(calls)
    start = tic;
    calls{k}();
    times(r, k) = toc(start);
  end
end
t = median(times, 1);
end

function expansion(p, q)
dx = q(:, 1).' - p(:, 1);
dy = q(:, 2).' - p(:, 2);
end

function offsets(p, q)
[dx, dy] = pairwise_offsets(p, q);
end

function nan_fill(x, v)
y = fill_nan(x, v);
end

function assign_fill(x, v)
y = x;
y(isnan(y)) = v;
end

function gauss(u)
v = gauss3_eval(u(:, 1), u(:, 2), u(:, 3), [0 0 0], 1, 2);
end
