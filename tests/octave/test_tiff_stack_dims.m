function tests = test_tiff_stack_dims
tests = {@page_geometry, @directory_count, @no_output_variable, @tilde_path, @input_errors, @hostile_paths, ...
         @string_objects, @host_exit_and_interrupt_in_char};
end

% Fixtures are written with imwrite into a fresh folder, removed afterwards.
function [folder, cleanup] = fixture_folder
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() remove_folder(folder));
end

function path = write_stack(folder, name, pages, height, width)
path = fullfile(folder, name);
imwrite(zeros(height, width, 'uint8'), path);
for k = 2:pages
  imwrite(zeros(height, width, 'uint8'), path, 'WriteMode', 'append');
end
end

function page_geometry
[folder, cleanup] = fixture_folder();
s = tiff_stack_dims(write_stack(folder, 'page.tif', 1, 480, 640));
assert(isa(s, 'double') && isequal(size(s), [1 3]));
assert(isequal(s, [480 640 1]));
end

function directory_count
[folder, cleanup] = fixture_folder();
for pages = [2 9 65]
  assert(isequal(tiff_stack_dims(write_stack(folder, sprintf('s%d.tif', pages), pages, 3, 5)), [3 5 pages]));
end
end

function no_output_variable
[folder, cleanup] = fixture_folder();
path = write_stack(folder, 'stack.tif', 4, 2, 3);
tiff_stack_dims(path);
assert(isequal(ans, [2 3 4]));
end

function tilde_path
[folder, cleanup] = fixture_folder();
home = getenv('HOME');
restore = onCleanup(@() setenv('HOME', home));
setenv('HOME', folder);
write_stack(folder, 'stack.tif', 3, 2, 2);
assert(isequal(tiff_stack_dims('~/stack.tif'), [2 2 3]));
expect_error(@() tiff_stack_dims('~/missing.tif'), 'tiff:inputError', ...
             sprintf('File "%s" cannot be opened', fullfile(folder, 'missing.tif')));
marker = fullfile(folder, 'marker');
expect_error(@() tiff_stack_dims(['~/$(touch ' marker ')']), 'tiff:inputError', ...
             ['Path "~/$(touch ' marker ')" cannot be expanded: command and arithmetic forms $(...) are not allowed']);
assert(~exist(marker, 'file'));
end

function input_errors
[folder, cleanup] = fixture_folder();
readable = write_stack(folder, 'stack.tif', 2, 1, 1);
missing = fullfile(folder, 'missing.tif');
count = 'Function only accepts one input argument';
expect_error(@() tiff_stack_dims(), 'tiff:inputError', count);
expect_error(@() tiff_stack_dims(42), 'tiff:inputError', 'The first argument must be a string');
expect_error(@() tiff_stack_dims({readable}), 'tiff:inputError', 'The first argument must be a string');
expect_error(@() tiff_stack_dims(readable, 1), 'tiff:inputError', count);
expect_error(@() tiff_stack_dims(missing, 1), 'tiff:inputError', sprintf('File "%s" cannot be opened', missing));
expect_error(@() tiff_stack_dims(missing), 'tiff:inputError', sprintf('File "%s" cannot be opened', missing));
% A NUL would cut the path short, so that it named another file.
nul = 'The path contains a NUL character';
for path = {[readable char(0) 'b'], [readable char(0)], [char(0) readable], ['~/' char(0)]}
  expect_error(@() tiff_stack_dims(path{1}), 'tiff:inputError', nul);
end
end

% A user class named string: read through its char method by the .oct and
% the .mex alike (Octave has no string class of its own).
function string_objects
if ~exist('OCTAVE_VERSION', 'builtin')
  return;  % MATLAB's own string class is tested there
end
[folder, cleanup] = fixture_folder();
path = write_stack(folder, 'stack.tif', 3, 2, 5);
write_string_class(folder);
expect_calls_in_child({
  sprintf('addpath(''%s''); assert(isequal(tiff_stack_dims(string(''%s'')), [2 5 3]))', folder, path), 'returns'
  sprintf('s = tiff_stack_dims(string(''%s''))', fullfile(folder, 'missing.tif')), 'tiff:inputError'
  's = tiff_stack_dims(string(''error''))', 'tiff:inputError'
  's = tiff_stack_dims(string(42))', 'tiff:inputError'
});
end

% Octave's exit and Ctrl-C met in a string's char method end the call as
% they would anywhere else: no error that a try block could catch, and Octave
% does not go on.
function host_exit_and_interrupt_in_char
if ~exist('OCTAVE_VERSION', 'builtin')
  return;
end
[folder, cleanup] = fixture_folder();
write_string_class(folder);
for request = {'exit', 'interrupt'}
  [status, output] = run_in_child(sprintf(['addpath(''%s'');\n' ...
                                           'try\n  tiff_stack_dims(string(''%s''));\ncatch err\n' ...
                                           '  fprintf(''caught [%%s] %%s\\n'', err.identifier, err.message);\nend\n' ...
                                           'fprintf(''went on\\n'');'], folder, request{1}));
  assert(isempty(strfind(output, 'caught')) && isempty(strfind(output, 'went on')), ...
         '%s in char: %s', request{1}, output);
  if strcmp(request{1}, 'exit')
    assert(status == 3, 'exit(3) in char ended Octave with status %d: %s', status, output);
  end
end
end

% Paths that once crashed, hung or changed the host, and paths that word
% expansion got wrong. Each call runs in a child process of its own (with a
% time limit), so a crash or a hang fails its case instead of ending the
% suite.
function hostile_paths
[folder, cleanup] = fixture_folder();
write_stack(folder, 'a b.tif', 2, 3, 4);
mkdir(fullfile(folder, 'run~1'));
write_stack(fullfile(folder, 'run~1'), 'x(1).tif', 3, 2, 2);
fifo = fullfile(folder, 'fifo.tif');
assert(system(['mkfifo ''' fifo '''']) == 0);
marker = fullfile(folder, 'marker');
plain = 'only plain variable references $NAME and ${NAME} are allowed';
program = 'command and arithmetic forms $(...) are not allowed';
cases = {
  % the path, as a MATLAB expression                          expected result or error message
  '''~/${X?}''',                                                plain
  '[''~/'' repmat(''$(('', 1, 40000)]',                         program
  '[''~/'' repmat(''${a:-'', 1, 30000) repmat(''}'', 1, 30000)]', plain
  '''~/${LD_PRELOAD:=/tmp/volkit_evil.so}''',                  plain
  '''~/${VOLKIT_UNSET}/x.tif''',                               'the variable "VOLKIT_UNSET" is not set'
  '''~volkit_no_such_user/x.tif''',                            'there is no user "volkit_no_such_user"'
  ['''~/$(touch ' marker ')'''],                                program
  ['''' fifo ''''],                                             sprintf('File "%s" cannot be opened', fifo)
  '''~/*.tif''',                                               sprintf('File "%s" cannot be opened', fullfile(folder, '*.tif'))
  '''~/a b.tif''',                                             [3 4 2]
  '''~/run~1/x(1).tif''',                                      [2 2 3]
};
failures = {};
for k = 1:size(cases, 1)
  [result, preload] = child_call(folder, cases{k, 1});
  expected = cases{k, 2};
  if ischar(expected)
    ok = strncmp(result, 'error tiff:inputError | ', 24) && ~isempty(strfind(result, expected));
  else
    ok = strcmp(result, sprintf('value %d %d %d', expected));
  end
  % An assignment in the path must not have reached the environment.
  if ~ok || ~isempty(preload)
    failures{end + 1} = sprintf('%s gave "%s" (LD_PRELOAD "%s")', cases{k, 1}, result, preload);
  end
end
assert(~exist(marker, 'file'));
assert(isempty(failures), strjoin(failures, '\n'));
end

% Runs tiff_stack_dims on the path that PATH_EXPRESSION makes, in a child
% process with HOME set to FOLDER. RESULT is 'value <h> <w> <s>', 'error
% <identifier> | <message>' or, when the child did not end normally, its
% exit status and output; PRELOAD is the child's LD_PRELOAD afterwards.
function [result, preload] = child_call(folder, path_expression)
statements = [sprintf('setenv(''HOME'', ''%s''); unsetenv(''X''); unsetenv(''VOLKIT_UNSET'');\n', folder), ...
              sprintf('try\n  s = tiff_stack_dims(%s);\n  fprintf(''RESULT value %%d %%d %%d\\n'', s);\n', path_expression), ...
              sprintf('catch err\n  fprintf(''RESULT error %%s | %%s\\n'', err.identifier, err.message);\nend\n'), ...
              sprintf('fprintf(''PRELOAD %%s\\n'', getenv(''LD_PRELOAD''));\n')];
[status, output] = run_in_child(statements);
result = sprintf('exit status %d: %s', status, output);
preload = '';
found = regexp(output, 'RESULT ([^\n]*)\nPRELOAD ([^\n]*)', 'tokens', 'once');
if status == 0 && ~isempty(found)
  result = found{1};
  preload = found{2};
end
end
