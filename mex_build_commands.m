function commands = mex_build_commands(root, outdir, host, compiler)
%MEX_BUILD_COMMANDS  How BUILD_MEX compiles each module, for one host and compiler.
%   COMMANDS = MEX_BUILD_COMMANDS(ROOT, OUTDIR, HOST, COMPILER) reads the
%   module table ROOT/modules.txt and returns one element per module:
%
%      name      the function's name
%      tool      'mex' (MATLAB) or 'mkoctfile' (GNU Octave)
%      args      the arguments handed to the tool
%      env       for mkoctfile, the CXXFLAGS and LDFLAGS it takes from the
%                environment; empty for mex
%      help      the module's help file
%      libtiff   true when the module links libtiff
%
%   HOST is a struct: HOST.name is 'matlab' or 'octave'; HOST.openmp_dir is
%   the folder holding MATLAB's own OpenMP runtime (libiomp5) on macOS, or ''.
%   COMPILER is MATLAB's mex.getCompilerConfigurations('C++', 'Selected') or
%   any struct with its fields Name, ShortName and Manufacturer; in Octave,
%   a struct with Name set to mkoctfile's compiler.
%
%   Each compiler family gets C++17, optimisation, and floating point that is
%   never contracted into fused multiply-adds:
%      GCC (Linux, MinGW-w64)  CXXFLAGS -std=c++17 -O2 -ffp-contract=off
%                              -fno-fast-math; OpenMP: -fopenmp
%      MSVC                    COMPFLAGS /std:c++17 /O2 /fp:precise, without
%                              /arch:AVX2 or /fp:contract, so no contraction
%                              in any Visual Studio release; OpenMP:
%                              /openmp:llvm (Visual Studio 2019 16.9 or
%                              later; fill_nan's loop index is signed under
%                              MSVC, so plain /openmp, OpenMP 2.0, would
%                              accept it too)
%      Apple clang             CXXFLAGS -std=c++17 -O2 -ffp-contract=off
%                              -fno-fast-math; OpenMP through MATLAB's own
%                              runtime (-Xpreprocessor -fopenmp, -liomp5),
%                              or single-threaded when that is not found
%   Under MATLAB, modules of the 32-bit size generation get
%   -compatibleArrayDims and the others -largeArrayDims.
%
%   See also BUILD_MEX.

family = compiler_family(compiler);
fp = fp_flags(fullfile(root, 'fp_flags.txt'), family);
table = read_module_table(fullfile(root, 'modules.txt'));
commands = struct('name', {}, 'tool', {}, 'args', {}, 'env', {}, 'help', {}, 'libtiff', {});
% Every module carries the sources of the foundation beneath the cores;
% those with the exactmath option also the toolkit's exact math.
foundation = folder_sources(root, 'foundation');
exactmath = folder_sources(root, 'exactmath');
for k = 1:numel(table)
  module = table(k);
  srcdir = fullfile(root, module.folder);
  sources = cellfun(@(s) fullfile(srcdir, s), module.sources, 'UniformOutput', false);
  sources = [sources, foundation];
  includes = {['-I' fullfile(root, 'host')], ['-I' fullfile(root, 'foundation')], ['-I' srcdir], ...
              ['-I' fullfile(srcdir, 'include')]};
  if module.exactmath
    sources = [sources, exactmath];
    includes{end + 1} = ['-I' fullfile(root, 'exactmath')];
  end
  libraries = {};
  if module.libtiff
    libraries = {'-ltiff'};
  end
  [compile, link, extra] = family_flags(family, fp, module.openmp, host);
  if strcmp(host.name, 'octave')
    tool = 'mkoctfile';
    args = [{'--mex', '-o', fullfile(outdir, [module.name '.mex'])}, includes, sources, extra, libraries];
    env = struct('CXXFLAGS', strjoin(compile, ' '), 'LDFLAGS', strjoin(link, ' '));
  else
    tool = 'mex';
    if module.sizes32
      sizes = '-compatibleArrayDims';
    else
      sizes = '-largeArrayDims';
    end
    args = [{'-outdir', outdir, '-output', module.name, sizes}, includes, ...
            variable_settings(family, compile, link), sources, extra, libraries];
    env = [];
  end
  commands(end + 1) = struct('name', module.name, 'tool', tool, 'args', {args}, 'env', env, ...
                             'help', fullfile(srcdir, [module.name '.m']), 'libtiff', module.libtiff); %#ok<AGROW>
end
end

% Every .cpp file of ROOT/FOLDER, in name order.
function sources = folder_sources(root, folder)
listing = dir(fullfile(root, folder, '*.cpp'));
sources = cellfun(@(s) fullfile(root, folder, s), sort({listing.name}), 'UniformOutput', false);
end

function family = compiler_family(compiler)
text = lower(strjoin({field_or_empty(compiler, 'Name'), field_or_empty(compiler, 'ShortName'), ...
                      field_or_empty(compiler, 'Manufacturer')}, ' '));
if ~isempty(strfind(text, 'microsoft')) || ~isempty(strfind(text, 'msvc'))
  family = 'msvc';
elseif ~isempty(strfind(text, 'clang')) || ~isempty(strfind(text, 'apple'))
  family = 'clang';
elseif ~isempty(strfind(text, 'g++')) || ~isempty(strfind(text, 'gnu')) || ~isempty(strfind(text, 'mingw'))
  family = 'gcc';
else
  error('build_mex:unknownCompiler', ...
        ['build_mex knows the flags of GCC (Linux, MinGW-w64), Microsoft Visual C++ and Apple ' ...
         'clang, not of the compiler "%s". Choose one of those with ''mex -setup C++''.'], strtrim(text));
end
end

function value = field_or_empty(object, name)
value = '';
if isstruct(object) && isfield(object, name) || isobject(object) && isprop(object, name)
  value = char(object.(name));
end
end

% The flags of the table PATH (fp_flags.txt) that keep floating point exact
% for a compiler family: its msvc row for MSVC, its gnu row for GCC and clang.
function flags = fp_flags(path, family)
row = 'gnu';
if strcmp(family, 'msvc')
  row = 'msvc';
end
lines = regexp(fileread(path), '\r?\n', 'split');
for k = 1:numel(lines)
  fields = regexp(strtrim(lines{k}), '\s+', 'split');
  if strcmp(fields{1}, row)
    flags = fields(2:end);
    return;
  end
end
error('build_mex:fpFlags', '%s: no flags for %s', path, row);
end

% Compiler and linker flags, and extra arguments for the tool, of one family;
% FP holds the flags that keep floating point exact.
function [compile, link, extra] = family_flags(family, fp, openmp, host)
extra = {};
switch family
  case 'msvc'
    compile = [{'/std:c++17', '/O2'}, fp];
    link = {};
    if openmp
      compile{end + 1} = '/openmp:llvm';
    end
  case 'gcc'
    compile = [{'-std=c++17', '-O2'}, fp];
    link = {};
    if openmp
      compile{end + 1} = '-fopenmp';
      link = {'-fopenmp'};
    end
  case 'clang'
    compile = [{'-std=c++17', '-O2'}, fp];
    link = {};
    runtime = '';
    if isfield(host, 'openmp_dir')
      runtime = host.openmp_dir;
    end
    if openmp && ~isempty(runtime)
      compile = [compile, {'-Xpreprocessor', '-fopenmp'}];
      extra = {['-L' runtime], '-liomp5'};
    end
end
end

% The tool's build variables, each extended by our flags.
function settings = variable_settings(family, compile, link)
if strcmp(family, 'msvc')
  settings = {['COMPFLAGS=$COMPFLAGS ' strjoin(compile, ' ')]};
else
  settings = {['CXXFLAGS=$CXXFLAGS ' strjoin(compile, ' ')]};
end
if ~isempty(link)
  settings{end + 1} = ['LDFLAGS=$LDFLAGS ' strjoin(link, ' ')];
end
end

function table = read_module_table(path)
text = fileread(path);
lines = regexp(text, '\r?\n', 'split');
table = struct('name', {}, 'folder', {}, 'sources', {}, 'sizes32', {}, 'openmp', {}, 'libtiff', {}, 'exactmath', {});
for k = 1:numel(lines)
  line = strtrim(lines{k});
  if isempty(line) || line(1) == '#'
    continue;
  end
  fields = regexp(line, '\s+', 'split');
  if numel(fields) < 4
    error('build_mex:moduleTable', '%s: a row needs module, folder, options and sources: ''%s''', path, line);
  end
  options = regexp(fields{3}, ',', 'split');
  unknown = setdiff(options, {'-', 'sizes32', 'legacy32', 'openmp', 'libtiff', 'exactmath'});
  if ~isempty(unknown)
    error('build_mex:moduleTable', '%s: unknown option ''%s'' of %s', path, unknown{1}, fields{1});
  end
  table(end + 1) = struct('name', fields{1}, 'folder', fields{2}, 'sources', {fields(4:end)}, ...
                          'sizes32', any(strcmp(options, 'sizes32')), ...
                          'openmp', any(strcmp(options, 'openmp')), ...
                          'libtiff', any(strcmp(options, 'libtiff')), ...
                          'exactmath', any(strcmp(options, 'exactmath'))); %#ok<AGROW>
end
end
