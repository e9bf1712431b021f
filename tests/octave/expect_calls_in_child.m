function expect_calls_in_child(cases)
%EXPECT_CALLS_IN_CHILD  Make calls in a child process, so that a crash fails a test instead of ending the suite.
%   CASES is an N-by-2 cell array. Each row holds a statement that makes one
%   call and its expected outcome: the identifier of the error it must raise,
%   or 'returns' when it must succeed. The
%   statements run in order in one child Octave (or MATLAB) with the modules
%   of this suite on its path, and the child prints each outcome as it
%   occurs. A call that kills the child, or holds it for more than a minute,
%   fails the test together with every call it kept from running.
statements = '';
for k = 1:size(cases, 1)
  statements = [statements, sprintf('try\n  %s;\n  fprintf(''outcome %d: returns\\n'');\n', cases{k, 1}, k), ...
                sprintf('catch err\n  fprintf(''outcome %d: [%%s]\\n'', err.identifier);\nend\n', k)]; %#ok<AGROW>
end
[status, output] = run_in_child(statements);

problems = {};
for k = 1:size(cases, 1)
  expected = cases{k, 2};
  if ~strcmp(expected, 'returns')
    expected = ['[' expected ']'];
  end
  found = regexp(output, sprintf('outcome %d: ([^\\n]*)', k), 'tokens', 'once');
  if isempty(found)
    problems{end + 1} = sprintf('%s: never returned', cases{k, 1});
  elseif ~strcmp(found{1}, expected)
    problems{end + 1} = sprintf('%s: %s, expected %s', cases{k, 1}, found{1}, expected);
  end
end
if status ~= 0
  problems{end + 1} = sprintf('the child process ended with status %d', status);
end
if ~isempty(problems)
  error('expect_calls_in_child:failed', '%s', strjoin(problems, '; '));
end
end
