function tests = test_interrupts
%TEST_INTERRUPTS  Ctrl-C during a long call of a .oct module stops the call.
%   A child Octave thins a volume that takes seconds and gets SIGINT soon
%   after the call begins: the call is left by Octave's interrupt, before
%   its result is assigned, and the cleanup of the code around it runs. A
%   module that finished the call first (a MEX module, which has no
%   documented way to see Ctrl-C) would have assigned it.
tests = {@ctrl_c_leaves_a_long_thinning};
end

function ctrl_c_leaves_a_long_thinning
[~, ~, kind] = fileparts(which('thin_volume'));
if ~exist('OCTAVE_VERSION', 'builtin') || ~strcmp(kind, '.oct') || ~isunix()
  return;  % the .mex modules finish every call; SIGINT needs a Unix-like system
end
modules = fileparts(which('thin_volume'));
base = tempname();
script = [base '.m'];
output = [base '.txt'];
shell = [base '.sh'];
cleanup = onCleanup(@() cellfun(@delete_if_there, {script, output, shell}));

file = fopen(script, 'w');
fprintf(file, [ ...
  'addpath(''%s'');\n' ...
  'a = false(240, 240, 240); a(2:end-1, 2:end-1, 2:end-1) = true;\n' ...
  'printf(''started\\n''); fflush(stdout);\n' ...
  'unwind_protect\n' ...
  '  b = thin_volume(a);\n' ...
  'unwind_protect_cleanup\n' ...
  '  printf(''result assigned: %%d\\n'', exist(''b'', ''var''));\n' ...
  'end_unwind_protect\n'], modules);
fclose(file);
% The child is started, SIGINT sent 0.3 s after it says it has started
% the call, and the child waited for; it is stopped after a minute in any case.
file = fopen(shell, 'w');
fprintf(file, [ ...
  'timeout 60 "%s" -q --no-history --no-gui --norc "%s" > "%s" 2>&1 &\n' ...
  'child=$!\n' ...
  'for i in $(seq 600); do grep -q started "%s" && break; sleep 0.1; done\n' ...
  'sleep 0.3\n' ...
  'kill -INT $child\n' ...
  'wait $child\n'], fullfile(OCTAVE_HOME(), 'bin', 'octave-cli'), script, output, output);
fclose(file);
system(['bash "' shell '"']);
text = fileread(output);
assert(~isempty(strfind(text, 'started')), 'the child did not start the call: %s', text);
assert(~isempty(strfind(text, 'result assigned: 0')), 'the call was not interrupted: %s', text);
end

function delete_if_there(path)
if exist(path, 'file')
  delete(path);
end
end
