#!/bin/sh
# octave_package_test.sh TARBALL OCTAVE_SUITE_DIR
# Installs the Octave package into a throw-away prefix with pkg install, beside
# a package of another name installed there first, loads it, runs the Octave
# suite against the installed functions, and uninstalls it again: volkit must
# be gone and the other package still installed and callable. The machine's
# own packages (e.g. Debian's octave-* packages) may be listed too and are
# left alone. Octave starts without the user's or the site's startup files,
# whose path, packages or settings are not the package's business.
set -eu
tarball=$1
suite=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/volkit-pkg.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

# The other package: one function and the files pkg install requires.
other=$prefix/other/volkit_neighbour
mkdir -p "$other/inst"
cat > "$other/DESCRIPTION" <<'EOF'
Name: volkit_neighbour
Version: 1.0.0
Date: 2024-01-01
Author: The volkit developers
Maintainer: The volkit developers
Title: A package installed beside volkit in its tests
Description: One function, to check that installing and uninstalling volkit
 leaves other packages alone.
License: BSD-3-Clause
EOF
cat > "$other/INDEX" <<'EOF'
volkit_neighbour >> A package installed beside volkit in its tests
Functions
 volkit_neighbour_answer
EOF
echo "BSD-3-Clause, as volkit itself." > "$other/COPYING"
cat > "$other/inst/volkit_neighbour_answer.m" <<'EOF'
function x = volkit_neighbour_answer()
  % VOLKIT_NEIGHBOUR_ANSWER  Return 42.
  x = 42;
end
EOF
tar -czf "$prefix/other.tar.gz" -C "$prefix/other" volkit_neighbour

octave-cli --no-history --quiet --norc --eval "
  pkg('prefix', '$prefix/share', '$prefix/lib');
  pkg('local_list', '$prefix/octave_packages');
  installed_names = @() cellfun(@(p) p.name, pkg('list'), 'UniformOutput', false);
  pkg('install', '-local', '$prefix/other.tar.gz');
  pkg('install', '-local', '$tarball');
  assert(all(ismember({'volkit', 'volkit_neighbour'}, installed_names())), 'both packages are installed');
  pkg('load', 'volkit');
  installed = fileparts(which('gauss3_eval'));
  assert(strncmp(installed, '$prefix', numel('$prefix')), 'gauss3_eval comes from %s', installed);
  assert(strcmp(pkg('describe', 'volkit'){1}.version, '$(cat "$(dirname "$0")/../../VERSION")'));
  addpath('$suite');
  run_tests(installed);
  pkg('unload', 'volkit');
  pkg('uninstall', '-local', 'volkit');
  assert(~ismember('volkit', installed_names()), 'volkit is still installed');
  assert(isempty(which('gauss3_eval')), 'gauss3_eval is still on the path');
  assert(ismember('volkit_neighbour', installed_names()), 'uninstalling volkit removed volkit_neighbour');
  pkg('load', 'volkit_neighbour');
  assert(volkit_neighbour_answer() == 42);
  disp('octave package: installed beside another package, tested and uninstalled');
"
