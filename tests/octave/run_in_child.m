function [status, output] = run_in_child(statements)
%RUN_IN_CHILD  Run statements in a child Octave (or MATLAB), so that a crash ends the child, not the suite.
%   [STATUS, OUTPUT] = RUN_IN_CHILD(STATEMENTS) writes STATEMENTS (a char
%   array of code) to a script, runs it in a child process with the modules
%   of this suite on its path, and returns the child's exit status and what
%   it printed (standard error included). A child that runs for more than a
%   minute is stopped (on Unix-like systems).
modules = fileparts(which('gauss3_eval'));
script = [tempname() '.m'];
file = fopen(script, 'w');
fprintf(file, 'addpath(''%s'');\n%s\n', modules, statements);
fclose(file);
cleanup = onCleanup(@() delete(script));

if exist('OCTAVE_VERSION', 'builtin')
  command = sprintf('"%s" -q --no-history --no-gui --norc "%s"', fullfile(OCTAVE_HOME(), 'bin', 'octave-cli'), script);
else
  command = sprintf('"%s" -batch "run(''%s'')"', fullfile(matlabroot, 'bin', 'matlab'), script);
end
if isunix()
  command = ['timeout 60 ' command];
end
[status, output] = system([command ' 2>&1']);
end
