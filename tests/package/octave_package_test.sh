#!/bin/sh
# octave_package_test.sh TARBALL OCTAVE_SUITE_DIR
# Installs the Octave package into a throw-away prefix with pkg install,
# loads it, runs the Octave suite against the installed functions, and
# uninstalls it again.
set -eu
tarball=$1
suite=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/volkit-pkg.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
octave-cli --no-history --quiet --eval "
  pkg('prefix', '$prefix/share', '$prefix/lib');
  pkg('local_list', '$prefix/octave_packages');
  pkg('install', '-local', '$tarball');
  pkg('load', 'volkit');
  installed = fileparts(which('gauss3_eval'));
  assert(strncmp(installed, '$prefix', numel('$prefix')), 'gauss3_eval comes from %s', installed);
  assert(strcmp(pkg('describe', 'volkit'){1}.version, '$(cat "$(dirname "$0")/../../VERSION")'));
  addpath('$suite');
  run_tests(installed);
  pkg('unload', 'volkit');
  pkg('uninstall', '-local', 'volkit');
  assert(~any(cellfun(@(p) strcmp(p.name, 'volkit'), pkg('list'))), 'volkit is still installed');
  disp('octave package: installed, tested and uninstalled');
"
