function cases = test_error_table()
%TEST_ERROR_TABLE  Every error of every function, as tests/error_table.tsv lists it.
%   The table is shared with the embedded host's and the Python suites:
%   each call raises its identifier and exact message here too.
cases = {@every_error_carries_its_identifier_and_message};
end

function every_error_carries_its_identifier_and_message
table = fullfile(fileparts(fileparts(mfilename('fullpath'))), 'error_table.tsv');
lines = strsplit(fileread(table), sprintf('\n'));
failures = {};
rows = 0;
for k = 1:numel(lines)
  line = lines{k};
  if isempty(line) || line(1) == '#'
    continue;
  end
  columns = strsplit(line, sprintf('\t'));
  assert(numel(columns) == 6, '%s:%d: %d columns, not 6', table, k, numel(columns));
  if ~holds_here(columns{6})
    continue;
  end
  rows = rows + 1;
  args = {};
  if ~strcmp(columns{3}, '-')
    args = cellfun(@table_argument, strsplit(columns{3}, ' '), 'UniformOutput', false);
  end
  message = strrep(columns{5}, '\n', sprintf('\n'));
  if exist('OCTAVE_VERSION', 'builtin') && ~isempty(message) && message(end) == sprintf('\n')
    message = message(1:end - 1);  % Octave drops a final line feed of an error message
  end
  try
    expect_error(@() feval(columns{1}, args{:}), columns{4}, message, str2double(columns{2}));
  catch err
    failures{end + 1} = sprintf('%s:%d: %s(%s): %s', table, k, columns{1}, columns{3}, err.message); %#ok<AGROW>
  end
end
assert(rows > 0, 'no rows in %s', table);
if ~isempty(failures)
  error('test_error_table:failed', '%s', strjoin(failures, sprintf('\n')));
end
end

% One argument in the table's notation: a number, 'text', or class:MxN...[=value].
function value = table_argument(token)
if token(1) == ''''
  value = strrep(token(2:end - 1), '\0', char(0));
  return;
end
colon = find(token == ':', 1);
if isempty(colon)
  value = str2double(token);
  return;
end
class_name = token(1:colon - 1);
rest = token(colon + 1:end);
fill = 0;
equals = find(rest == '=', 1);
if ~isempty(equals)
  fill = str2double(rest(equals + 1:end));
  rest = rest(1:equals - 1);
end
value = zeros(str2double(strsplit(rest, 'x'))) + fill;
switch class_name
  case 'complex'
    value = complex(value, 0);
  case 'logical'
    value = value ~= 0;
  otherwise
    value = cast(value, class_name);
end
end

function holds = holds_here(on)
holds = strcmp(on, 'all') || (ispc() && strcmp(on, 'windows')) || (~ispc() && strcmp(on, 'posix'));
end
