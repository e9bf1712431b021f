function tests = test_help_examples
tests = {@every_example_runs_and_shows_what_it_states, @reader_of_stated_values};
end

% Every help file beside the modules has an Example block that runs as
% written. A code line of the block with a trailing comment states what it
% shows, as a comma-separated list of
%    EXPR        the line's result (the variable it assigns or displays, else ans)
%    LHS = EXPR  the value of LHS after the line
% Values stated with decimals are compared to the digits stated; comment
% lines of their own are prose and not checked.

function every_example_runs_and_shows_what_it_states
folder = fileparts(which('gauss3_eval'));
files = dir(fullfile(folder, '*.m'));
files = files(~strcmp({files.name}, 'Contents.m'));
assert(numel(files) == 9, 'expected the nine help files in %s', folder);
for f = 1:numel(files)
  path = fullfile(folder, files(f).name);
  [code, checks] = example_code(path);
  assert(checks > 0, '%s: the Example states no value', files(f).name);
  try
    run_example(code);
  catch err
    error('test_help_examples:failed', '%s: %s', files(f).name, err.message);
  end
end
end

function reader_of_stated_values
% The reader turns stated values into checks; a wrong statement fails.
file = [tempname() '.m'];
fid = fopen(file, 'w');
fprintf(fid, ['%%F  Help.\n%%   Example:\n%%      v = [1 2] * 2      %% [2 4]\n' ...
              '%%      [a, b] = deal(1, pi)  %% a = 1, b = 3.1416\n' ...
              '%%      sum([1 2])          %% 4\n%%\n']);
fclose(fid);
[code, checks] = example_code(file);
delete(file);
assert(checks == 4);
expect_error(@() run_example(code), 'test_help_examples:mismatch', ...
             'sum([1 2]) shows 3, but its comment states 4', 0);
end

function run_example(example_code__)
evalc(example_code__);
end

% The Example block of a help file as code, with a check after every line
% that states values, and the number of checks.
function [code, checks] = example_code(path)
text = fileread(path);
lines = regexp(text, '\r?\n', 'split');
start = find(~cellfun(@isempty, regexp(lines, '^%\s*Examples?:\s*$', 'once')), 1);
assert(~isempty(start), '%s: no Example block', path);
code = '';
checks = 0;
for k = start + 1:numel(lines)
  line = regexprep(lines{k}, '^%', '');
  if isempty(strtrim(line)) || isempty(regexp(lines{k}, '^%', 'once'))
    break;
  end
  [statement, stated] = split_comment(strtrim(line));
  if isempty(statement)
    continue;
  end
  code = sprintf('%s%s\n', code, statement);
  if isempty(stated)
    continue;
  end
  result = result_name(statement);
  for item = split_top_level(stated, ',')
    parts = split_top_level(item{1}, '=');
    if numel(parts) == 2
      [shown, expected] = deal(strtrim(parts{1}), strtrim(parts{2}));
    else
      [shown, expected] = deal(result, strtrim(item{1}));
    end
    code = sprintf('%scheck_stated(%s, %s, ''%s'', ''%s'');\n', code, shown, expected, ...
                   strrep(expected, '''', ''''''), strrep(statement, '''', ''''''));
    checks = checks + 1;
  end
end
end

% The code of a line and the text of its trailing comment ('' for none); a
% line that is all comment has no code.
function [statement, comment] = split_comment(line)
in_string = false;
for k = 1:numel(line)
  c = line(k);
  if c == '''' && (in_string || k == 1 || any(line(k - 1) == ' ([{,=;'))
    in_string = ~in_string;
  elseif c == '%' && ~in_string
    statement = strtrim(line(1:k - 1));
    comment = strtrim(line(k + 1:end));
    return;
  end
end
statement = line;
comment = '';
end

% What a line shows: the variable it assigns or displays, else ans.
function name = result_name(statement)
name = regexp(statement, '^\s*(\w+)\s*=[^=]', 'tokens', 'once');
if isempty(name)
  name = regexp(statement, '^\s*(\w+)\s*;?\s*$', 'tokens', 'once');
end
if isempty(name)
  name = 'ans';
else
  name = name{1};
end
end

% TEXT split at the separator where it stands outside brackets and
% parentheses ('=' only where it is not part of ==, ~=, <= or >=).
function parts = split_top_level(text, separator)
parts = {};
depth = 0;
from = 1;
for k = 1:numel(text)
  c = text(k);
  if any(c == '([{')
    depth = depth + 1;
  elseif any(c == ')]}')
    depth = depth - 1;
  elseif c == separator && depth == 0 && ...
         (separator ~= '=' || (~any(text(max(k - 1, 1)) == '=~<>') && (k == numel(text) || text(k + 1) ~= '=')))
    parts{end + 1} = text(from:k - 1); %#ok<AGROW>
    from = k + 1;
  end
end
parts{end + 1} = text(from:end);
end

function check_stated(actual, expected, expected_text, statement)
same = isequal(actual, expected) && (isa(actual, class(expected)) || isa(expected, 'double'));
if ~same && isnumeric(actual) && isnumeric(expected) && isequal(size(actual), size(expected))
  decimals = regexp(expected_text, '\.(\d+)', 'tokens');
  if ~isempty(decimals)
    places = max(cellfun(@(d) numel(d{1}), decimals));
    same = all(abs(double(actual(:)) - double(expected(:))) <= 0.5 * 10 ^ -places);
  end
end
if ~same
  error('test_help_examples:mismatch', '%s shows %s, but its comment states %s', statement, ...
        mat2str(actual), expected_text);
end
end
