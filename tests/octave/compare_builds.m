function compare_builds(octdir, mexdir)
%COMPARE_BUILDS  Call every function through its .oct (in OCTDIR) and its .mex (in MEXDIR) alike.
%   Over a table of ordinary and hostile arguments (ranges, diagonal
%   matrices, every class, complex, sparse, empty shapes, objects, argument
%   counts), both builds must give outputs of the same class, size and bits,
%   or errors with the same identifier. The .mex modules are called through
%   copies named mex_<function>, in the same child Octave as the .oct; calls
%   that exit, interrupt, or ask for more memory than exists run each in
%   children of their own (with a time limit). Exits with a non-zero status
%   when the builds differ.
here = fileparts(mfilename('fullpath'));
addpath(here);
addpath(octdir);
work = tempname();
mkdir(work);
cleanup = onCleanup(@() remove_folder(work));
modules = dir(fullfile(mexdir, '*.mex'));
for k = 1:numel(modules)
  copyfile(fullfile(mexdir, modules(k).name), fullfile(work, ['mex_' modules(k).name]));
end
write_string_class(work);
objects = fullfile(work, 'objects');
mkdir(objects);
write_double_class(objects);
stack = fullfile(work, 'stack.tif');
imwrite(zeros(3, 5, 'uint8'), stack);
imwrite(zeros(3, 5, 'uint8'), stack, 'WriteMode', 'append');
setup = sprintf('addpath(''%s''); addpath(''%s''); addpath(''%s'');', here, octdir, work);

% function, outputs, ordinary arguments
functions = {
  'thin_volume',        1, {'cat(3, false(3), true(3), false(3))'}
  'normality_check',    1, {'sort(sin(1:20))', '0', '1', '0.05', '1'}
  'tiff_stack_dims',    1, {['''' stack '''']}
  'gauss3_eval',        1, {'(1:5)''', '(5:-1:1)''', '(1:5)''', '[1 2 3]', '2', '3'}
  'gauss3_eval_approx', 1, {'(1:5)''', '(5:-1:1)''', '(1:5)''', '[1 2 3]', '2', '3'}
  'accum_derivs3',      2, {'(1:5)''', '(5:-1:1)''', '(1:5)''', '(1:5)''', '(2:6)''', '2', '3'}
  'pair_blocks3',       1, {'magic(4)', 'magic(4) / 2', 'ones(4)', 'eye(4)'}
  'pairwise_offsets',   2, {'[1 2; 3 4; 5 6]', '[0 1; -2 3]'}
  'fill_nan',           1, {'[NaN 1; -0 NaN]', '7'}
};
% Each in place of every argument in turn.
values = {'1:4', '(4:-1:1)''', 'eye(3)', 'eye(2) * NaN', 'single([NaN 2 -0])', 'int8([1 2])', 'uint64(5)', ...
          'true(2, 2, 2)', 'complex([1 2])', 'sparse([1 0 NaN])', 'sparse(true(2, 2))', 'zeros(0, 3)', ...
          'zeros(3, 0, 2)', '[]', '''text''', '[''ab''; ''cd'']', '{1}', 'struct(''a'', 1)', '@sin', ...
          ['string(''' stack ''')'], 'string(''error'')', 'NaN', 'Inf', '-0', '1e300', 'mod(reshape(1:27, 3, 3, 3), 2) == 1'};

failures = {};
for f = 1:size(functions, 1)
  name = functions{f, 1};
  nout = functions{f, 2};
  args = functions{f, 3};
  rows = {};
  rows(end + 1, :) = {args, nout};
  rows(end + 1, :) = {{}, nout};
  rows(end + 1, :) = {[args, {'1'}], nout};
  rows(end + 1, :) = {args, 0};
  rows(end + 1, :) = {args, nout + 1};
  for position = 1:numel(args)
    for v = 1:numel(values)
      changed = args;
      changed{position} = values{v};
      rows(end + 1, :) = {changed, nout}; %#ok<AGROW>
    end
  end
  failures = [failures, compare_in_child(setup, name, rows)]; %#ok<AGROW>
end

% An object whose class is named double, among the others' args.
rows = {
  'fill_nan',        {'[NaN 1]', 'double()'}, 1
  'fill_nan',        {'double()', '1'}, 1
  'normality_check', {'double()', '0', '1', '0.05', '0'}, 1
  'thin_volume',     {'double()'}, 1
  'tiff_stack_dims', {'double()'}, 1
  'gauss3_eval',     {'1', '1', '1', '[0 0 0]', 'double()', '1'}, 1
  'pairwise_offsets', {'double()', '[1 2]'}, 2
};
for k = 1:size(rows, 1)
  failures = [failures, compare_in_child([setup sprintf(' addpath(''%s'');', objects)], rows{k, 1}, rows(k, 2:3))]; %#ok<AGROW>
end

% Calls that need more memory than exists unless checked unexpanded, or
% whose output cannot be allocated: each in a child of its own.
risky = {
  'tiff_stack_dims',  {'1:1e10'}, 1
  'normality_check',  {'1:1e10', '0', '1', '0.05', '0'}, 1
  'thin_volume',      {'eye(1e5)'}, 1
  'thin_volume',      {'false(0, 4294967297, 2)'}, 1
  'pair_blocks3',     {'zeros(0, 20000)', '0', '0', '0'}, 1
  'pairwise_offsets', {'ones(1e5, 2)', 'ones(1e5, 2)'}, 2
};
for k = 1:size(risky, 1)
  failures = [failures, compare_in_child(setup, risky{k, 1}, risky(k, 2:3))]; %#ok<AGROW>
end

% Octave's exit and interrupt met in a string's char method: the same end
% of the child's run (status and output) from either build.
for request = {'exit', 'interrupt'}
  ends = cell(1, 2);
  prefixes = {'', 'mex_'};
  for b = 1:2
    [status, output] = run_in_child(sprintf(['%s\ntry\n  %stiff_stack_dims(string(''%s''));\ncatch err\n' ...
                                             '  fprintf(''caught [%%s]\\n'', err.identifier);\nend\nfprintf(''went on\\n'');'], ...
                                            setup, prefixes{b}, request{1}));
    ends{b} = sprintf('status %d: %s', status, output);
  end
  if ~strcmp(ends{1}, ends{2})
    failures{end + 1} = sprintf('%s in char: .oct %s; .mex %s', request{1}, ends{1}, ends{2}); %#ok<AGROW>
  end
end

if ~isempty(failures)
  fprintf('%s\n', failures{:});
  fprintf('builds differ in %d calls\n', numel(failures));
  exit(1);
end
fprintf('builds agree\n');
end

% Makes each call of ROWS ({args, outputs} per row) through both builds
% in one child Octave; returns a description of every call they differ in.
function failures = compare_in_child(setup, name, rows)
statements = setup;
texts = cell(1, size(rows, 1));
for k = 1:size(rows, 1)
  args = strjoin(rows{k, 1}, ', ');
  texts{k} = sprintf('%s(%s) with %d outputs', name, args, rows{k, 2});
  statements = [statements, sprintf(['\nd = call_both_builds(@() %s(%s), @() mex_%s(%s), %d);\n' ...
                                     'fprintf(''row %d: [%%s]\\n'', d);'], name, args, name, args, rows{k, 2}, k)]; %#ok<AGROW>
end
[status, output] = run_in_child(statements);
failures = {};
for k = 1:size(rows, 1)
  found = regexp(output, sprintf('row %d: \\[([^\\n]*)\\]\\n', k), 'tokens', 'once');
  if isempty(found)
    failures{end + 1} = sprintf('%s: never returned (child status %d)', texts{k}, status); %#ok<AGROW>
  elseif ~isempty(found{1})
    failures{end + 1} = sprintf('%s: %s', texts{k}, found{1}); %#ok<AGROW>
  end
end
end
