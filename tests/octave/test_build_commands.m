function tests = test_build_commands
tests = {@gcc_and_mingw_under_matlab, @msvc_under_matlab, @apple_clang_under_matlab, ...
         @octave_takes_flags_from_the_environment, @unknown_compiler, @every_module_from_the_table};
end

% The command lines build_mex hands to MATLAB's mex or Octave's mkoctfile.

function commands = plan(host, compiler)
root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
addpath(root);  % the build tools live at the repository's root
commands = mex_build_commands(root, '/out', host, compiler);
end

function args = args_of(commands, name)
args = commands(strcmp({commands.name}, name)).args;
end

% Each of WANTED is among ARGS (PRESENT true) or none is (PRESENT false).
function assert_has(args, wanted, present)
for k = 1:numel(wanted)
  assert(any(strcmp(args, wanted{k})) == present, 'expected "%s" %sin: %s', wanted{k}, ...
         repmat('not ', 1, ~present), strjoin(args, ' '));
end
end

function gcc_and_mingw_under_matlab
matlab = struct('name', 'matlab', 'openmp_dir', '');
compilers = {struct('Name', 'g++', 'ShortName', 'g++', 'Manufacturer', 'GNU'), ...
             struct('Name', 'MinGW64 Compiler (C++)', 'ShortName', 'mingw64-g++', 'Manufacturer', 'GNU')};
for c = 1:numel(compilers)
  commands = plan(matlab, compilers{c});
  assert(all(strcmp({commands.tool}, 'mex')));
  cxxflags = 'CXXFLAGS=$CXXFLAGS -std=c++17 -O2 -ffp-contract=off -fno-fast-math';
  assert_has(args_of(commands, 'gauss3_eval'), {cxxflags, '-largeArrayDims'}, true);
  assert_has(args_of(commands, 'gauss3_eval'), {'-compatibleArrayDims', '-ltiff'}, false);
  assert_has(args_of(commands, 'thin_volume'), {[cxxflags ' -fopenmp'], 'LDFLAGS=$LDFLAGS -fopenmp', '-compatibleArrayDims'}, true);
  assert_has(args_of(commands, 'pairwise_offsets'), {'-compatibleArrayDims'}, true);
  assert_has(args_of(commands, 'tiff_stack_dims'), {'-ltiff', '-largeArrayDims'}, true);
  assert_has(args_of(commands, 'fill_nan'), {[cxxflags ' -fopenmp'], 'LDFLAGS=$LDFLAGS -fopenmp'}, true);
  args = args_of(commands, 'fill_nan');
  assert(isequal(args(1:5), {'-outdir', '/out', '-output', 'fill_nan', '-largeArrayDims'}));
end
end

function msvc_under_matlab
commands = plan(struct('name', 'matlab', 'openmp_dir', ''), ...
                struct('Name', 'Microsoft Visual C++ 2022', 'ShortName', 'MSVCPP170', 'Manufacturer', 'Microsoft'));
compflags = 'COMPFLAGS=$COMPFLAGS /std:c++17 /O2 /fp:precise';
assert_has(args_of(commands, 'gauss3_eval'), {compflags, '-largeArrayDims'}, true);
assert_has(args_of(commands, 'fill_nan'), {[compflags ' /openmp:llvm']}, true);
assert_has(args_of(commands, 'tiff_stack_dims'), {'-ltiff'}, true);
% No GCC flag reaches MSVC, and nothing lets it contract.
all_args = [commands.args];
assert(~any(cellfun(@(a) ~isempty(regexp(a, 'CXXFLAGS|LDFLAGS|-ffp-contract|-fopenmp|(^|\s)/(fp:contract|arch|fp:fast)', 'once')), ...
                    all_args)));
end

function apple_clang_under_matlab
xcode = struct('Name', 'Xcode Clang++', 'ShortName', 'Clang++', 'Manufacturer', 'Apple');
cxxflags = 'CXXFLAGS=$CXXFLAGS -std=c++17 -O2 -ffp-contract=off -fno-fast-math';
runtime = '/Applications/MATLAB_R2023b.app/sys/os/maci64';
with_runtime = plan(struct('name', 'matlab', 'openmp_dir', runtime), xcode);
assert_has(args_of(with_runtime, 'gauss3_eval'), {cxxflags}, true);
assert_has(args_of(with_runtime, 'fill_nan'), {[cxxflags ' -Xpreprocessor -fopenmp'], ['-L' runtime], '-liomp5'}, true);
% Without MATLAB's runtime, fill_nan is built single-threaded: no OpenMP flag at all.
without = plan(struct('name', 'matlab', 'openmp_dir', ''), xcode);
assert_has(args_of(without, 'fill_nan'), {cxxflags}, true);
assert(~any(cellfun(@(a) ~isempty(regexp(a, 'openmp|iomp', 'once')), [without.args])));
end

function octave_takes_flags_from_the_environment
commands = plan(struct('name', 'octave', 'openmp_dir', ''), struct('Name', 'g++'));
assert(all(strcmp({commands.tool}, 'mkoctfile')));
fill = commands(strcmp({commands.name}, 'fill_nan'));
assert(isequal(fill.args(1:3), {'--mex', '-o', fullfile('/out', 'fill_nan.mex')}));
assert(strcmp(fill.env.CXXFLAGS, '-std=c++17 -O2 -ffp-contract=off -fno-fast-math -fopenmp'));
assert(strcmp(fill.env.LDFLAGS, '-fopenmp'));
gauss = commands(strcmp({commands.name}, 'gauss3_eval'));
assert(strcmp(gauss.env.LDFLAGS, ''));
% The size-generation switches are MATLAB's: mkoctfile knows one generation.
assert(~any(cellfun(@(a) ~isempty(strfind(a, 'ArrayDims')), [commands.args])));
end

function unknown_compiler
expect_error(@() plan(struct('name', 'matlab', 'openmp_dir', ''), ...
                      struct('Name', 'Intel oneAPI', 'ShortName', 'icx', 'Manufacturer', 'Intel')), ...
             'build_mex:unknownCompiler', ...
             ['build_mex knows the flags of GCC (Linux, MinGW-w64), Microsoft Visual C++ and Apple ' ...
              'clang, not of the compiler "intel oneapi icx intel". Choose one of those with ''mex -setup C++''.']);
end

function every_module_from_the_table
commands = plan(struct('name', 'matlab', 'openmp_dir', ''), struct('Name', 'g++'));
assert(isequal(sort({commands.name}), sort({'thin_volume', 'normality_check', 'tiff_stack_dims', ...
               'gauss3_eval', 'gauss3_eval_approx', 'accum_derivs3', 'pair_blocks3', ...
               'pairwise_offsets', 'fill_nan'})));
for k = 1:numel(commands)
  assert(exist(commands(k).help, 'file') == 2, 'no help file %s', commands(k).help);
  sources = commands(k).args(cellfun(@(a) ~isempty(regexp(a, '\.cpp$', 'once')), commands(k).args));
  assert(numel(sources) >= 2 && all(cellfun(@(s) exist(s, 'file') == 2, sources)));
end
end
