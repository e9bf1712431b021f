#!/usr/bin/env bash
# test.sh: every test. Installs what is missing, then builds and runs
#   1. the release build: C++ tests (GoogleTest under CTest), module export
#      checks, the Octave suite against the .oct modules and the .mex
#      modules build_mex.m built, and the Python suite against the build
#      tree's package and against the package as pip and python3 -m build
#      install it (python_suite, python_package);
#   2. the same C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the concurrency tests under ThreadSanitizer;
#   4. the C++ tests built from the code a compiler without GNU extensions
#      (MSVC) compiles (plain-cxx: -DTOOLKIT_PLAIN_CXX=ON), result digests
#      included;
#   5. the fuzzers (clang, AddressSanitizer and UndefinedBehaviorSanitizer):
#      every seed and regression input once, then each fuzzer for
#      TOOLKIT_FUZZ_SECONDS (60 s) of new inputs;
#   6. the other targets, each with its C++ suite and export checks: Linux
#      i386 (natively where the kernel runs 32-bit programs, else under
#      qemu-i386), ARM64 and PowerPC (under qemu-user), Windows x86-64 (under
#      wine64). libtiff for PowerPC and Windows is built from
#      Debian's source package once and cached (scripts/build-libtiff.sh).
# Fails on the first failing step. --native skips the other targets. Each
# stage says whether its tests run natively or under an emulator, and after
# each stage the reason of every skipped test is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
cross=1
[[ "${1:-}" == "--native" ]] && cross=0
if [[ $cross -eq 1 ]]; then
  bash scripts/install-deps.sh --cross
else
  bash scripts/install-deps.sh
fi

jobs=$(nproc)
presets=(release asan tsan plain-cxx fuzz)
if [[ $cross -eq 1 ]]; then
  presets+=(linux-i386 linux-arm64 linux-ppc windows-x86_64)
fi

# The targets Debian ships no libtiff for: their toolchain files find the one
# scripts/build-libtiff.sh builds under TOOLKIT_DEPS_PREFIX.
own_libtiff() {
  unset TOOLKIT_DEPS_PREFIX
  [[ $1 == linux-ppc || $1 == windows-x86_64 ]] || return 0
  local prefix
  if prefix=$(bash scripts/build-libtiff.sh "cmake/toolchains/$1.cmake"); then
    export TOOLKIT_DEPS_PREFIX=$prefix
  else
    echo "test.sh: no libtiff for $1 (see above): tiff_stack_dims is left out of that build"
  fi
}

# ctest shows nothing of a skipped test: its reason (GoogleTest's message
# after "Skipped") is printed here, so every skip explains itself.
print_skips() {
  local log="build/$1/Testing/Temporary/LastTest.log"
  [[ -f $log ]] || return 0
  awk '/^\[ RUN      \]/ { test = $4 }
       /: Skipped$/ { getline reason; print "   skipped " test ": " reason }' "$log"
}

mkdir -p build
for preset in "${presets[@]}"; do
  start=$SECONDS
  own_libtiff "$preset"
  echo "== $preset: configure and build"
  cmake --preset "$preset" > "build/$preset.configure.log" 2>&1 ||
    { tail -30 "build/$preset.configure.log"; exit 1; }
  grep -F -e 'is not built' "build/$preset.configure.log" || true
  cmake --build --preset "$preset" -j "$jobs" > "build/$preset.build.log" 2>&1 ||
    { tail -50 "build/$preset.build.log"; exit 1; }
  how=$(sed -n 's/^-- The tests run //p' "build/$preset.configure.log" | tail -1)
  echo "== $preset: test${how:+, $how}"
  ctest --preset "$preset" -j "$jobs" --no-tests=ignore
  print_skips "$preset"
  echo "== $preset: done in $((SECONDS - start)) s"
done
echo "test.sh: all test runs passed"
