function build_mex(outdir)
%BUILD_MEX  Compile every function of the toolkit with this host's MEX compiler.
%   BUILD_MEX compiles the toolkit's MEX functions into the folder 'mex'
%   beside this file, next to copies of their help files. Add that folder to
%   the path to use them:
%
%      build_mex
%      addpath(fullfile(pwd, 'mex'))
%
%   BUILD_MEX(OUTDIR) puts the functions and help files in OUTDIR instead.
%   Either folder is self-contained: the functions, their help files and
%   Contents.m with the toolkit's version, which VER reads. To keep it on
%   MATLAB's path for good: addpath(OUTDIR), then savepath.
%
%   Which sources and options make each function is read from modules.txt.
%
%   MATLAB: R2018a or later, with a C++ compiler set up by 'mex -setup C++':
%   g++ on Linux, Microsoft Visual C++ 2019 16.9 or later or MinGW-w64 on
%   Windows, Xcode's clang on macOS. When no compiler is set up, install
%   one that your release supports (MathWorks lists them per release; on
%   Windows the MinGW-w64 add-on from the Add-On Explorer is the quickest)
%   and run 'mex -setup C++'. Earlier releases lack the version source that
%   MATLAB's mex compiles into each module; they are not supported.
%
%   GNU Octave: mkoctfile (Debian package liboctave-dev).
%
%   tiff_stack_dims links libtiff, which must be installed with its headers
%   (Debian/Ubuntu: libtiff-dev; Fedora: libtiff-devel; macOS: Homebrew's
%   libtiff; Windows: libtiff from vcpkg or MSYS2, on the compiler's include
%   and library paths). Without it the other functions are built and
%   BUILD_MEX ends with the error build_mex:missingLibrary naming libtiff.
%
%   Floating point is never contracted into fused multiply-adds, on every
%   compiler (see MEX_BUILD_COMMANDS for the flags of each), so results are
%   the same bit for bit as in the C++ build.
%
%   See also MEX_BUILD_COMMANDS.

root = fileparts(mfilename('fullpath'));
if nargin < 1
  outdir = fullfile(root, 'mex');
end
if ~exist(outdir, 'dir')
  mkdir(outdir);
end

if exist('OCTAVE_VERSION', 'builtin')
  host = struct('name', 'octave', 'openmp_dir', '');
  compiler = struct('Name', strtrim(mkoctfile('-p', 'CXX')));
else
  host = struct('name', 'matlab', 'openmp_dir', matlab_openmp_dir());
  compiler = mex.getCompilerConfigurations('C++', 'Selected');
  if isempty(compiler)
    error('build_mex:noCompiler', ...
          ['No C++ compiler is set up for mex. Install a compiler that this MATLAB release ' ...
           'supports and run ''mex -setup C++'' (see ''help build_mex'').']);
  end
  if verLessThan('matlab', '9.4')
    warning('build_mex:oldRelease', 'build_mex is meant for MATLAB R2018a or later.');
  end
end

missing = {};
commands = mex_build_commands(root, outdir, host, compiler);
for k = 1:numel(commands)
  command = commands(k);
  fprintf('build_mex: %s\n', command.name);
  [ok, output] = run_command(command);
  if ~ok && command.libtiff && names_libtiff(output)
    missing{end + 1} = command.name; %#ok<AGROW>
    continue;
  elseif ~ok
    error('build_mex:compileFailed', 'Compiling %s failed:\n%s', command.name, output);
  end
  copyfile(command.help, outdir);
end
write_contents(root, outdir);
if ~isempty(missing)
  error('build_mex:missingLibrary', ...
        ['%s needs libtiff, which the compiler did not find (tiffio.h or the library). Install ' ...
         'libtiff with its headers (Debian/Ubuntu: libtiff-dev) and run build_mex again; the ' ...
         'other functions were built.'], strjoin(missing, ', '));
end
end

function [ok, output] = run_command(command)
if strcmp(command.tool, 'mkoctfile')
  % mkoctfile takes its flags from the environment; restore it afterwards.
  saved = {getenv('CXXFLAGS'), getenv('LDFLAGS')};
  restore = onCleanup(@() restore_flags(saved));
  setenv('CXXFLAGS', command.env.CXXFLAGS);
  setenv('LDFLAGS', command.env.LDFLAGS);
  [output, status] = mkoctfile(command.args{:});
  ok = status == 0;
else
  try
    output = evalc('mex(command.args{:})');
    ok = true;
  catch err
    output = err.message;
    ok = false;
  end
end
end

function missing = names_libtiff(output)
missing = ~isempty(regexpi(output, 'tiffio\.h|-ltiff|\<tiff\.lib|libtiff', 'once'));
end

% MATLAB's own OpenMP runtime on macOS, which Apple clang can use; '' where
% there is none (Apple clang then builds fill_nan single-threaded).
function folder = matlab_openmp_dir()
folder = fullfile(matlabroot, 'sys', 'os', computer('arch'));
if ~ismac || ~exist(fullfile(folder, 'libiomp5.dylib'), 'file')
  folder = '';
end
end

% Contents.m with the version line that MATLAB's ver reads after its title.
function write_contents(root, outdir)
lines = regexp(fileread(fullfile(root, 'Contents.m')), '\r?\n', 'split');
version = strtrim(fileread(fullfile(root, 'VERSION')));
fid = fopen(fullfile(outdir, 'Contents.m'), 'w');
fprintf(fid, '%s\n', lines{1}, ['% Version ' version], lines{2:end - isempty(lines{end})});
fclose(fid);
end

function restore_flags(saved)
setenv('CXXFLAGS', saved{1});
setenv('LDFLAGS', saved{2});
end
