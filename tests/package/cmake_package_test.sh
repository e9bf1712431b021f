#!/bin/sh
# cmake_package_test.sh BUILD_DIR SOURCE_DIR
# Installs the build into a throw-away prefix, checks the toolbox folder, and
# builds and runs a small consumer project against the CMake package.
set -eu
build=$1
source=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/volkit-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > "$prefix/install.log"

toolbox=$prefix/share/volkit/toolbox
version=$(cat "$source/VERSION")
sed -n 2p "$toolbox/Contents.m" | grep -qx "% Version $version" ||
  { echo "Contents.m has no version line for $version"; exit 1; }
for module in $(grep -v '^#' "$source/modules.txt" | awk 'NF { print $1 }'); do
  for file in "$module.mexa64" "$module.m"; do
    [ -f "$toolbox/$file" ] || { echo "toolbox folder lacks $file"; exit 1; }
  done
done

cmake -S "$source/tests/package/consumer" -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix" > "$prefix/configure.log" ||
  { cat "$prefix/configure.log"; exit 1; }
cmake --build "$prefix/consumer" > "$prefix/build.log" 2>&1 || { cat "$prefix/build.log"; exit 1; }
"$prefix/consumer/consumer"
