#!/bin/sh
# python_package_test.sh SOURCE_DIR PYTHON
# Builds the Python package the ways a Python user does, in throw-away
# folders, and runs the Python suite against each installed copy:
#   - python3 -m build --no-isolation: an sdist and, built from it, a wheel,
#     which pip installs into a fresh virtual environment;
#   - pip install --no-build-isolation . in the sdist's unpacked tree (a clean
#     source tree, as a fresh clone is), into another one.
# The environments see the system's packages (--system-site-packages), so
# NumPy, setuptools and pytest come from Debian; nothing is fetched (--no-index).
# The source tree is copied first: building writes into the tree it builds.
set -eu
source=$1
python=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/volkit-python.XXXXXX")
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
unset PYTHONPATH

quietly() {
  log=$work/step.log
  "$@" > "$log" 2>&1 || { tail -40 "$log"; echo "python_package_test: failed: $*"; exit 1; }
}

# The suite, from outside any source tree, against the environment's volkit.
run_suite() {
  "$1/bin/python" -c 'import sys, volkit; assert volkit.__file__.startswith(sys.prefix), volkit.__file__'
  (cd "$work" && "$1/bin/python" -m pytest -q -p no:cacheprovider "$source/tests/python")
}

mkdir "$work/source"
(cd "$source" && tar --exclude=./build --exclude=./.git -cf - .) | tar -xf - -C "$work/source"

echo "== python3 -m build: sdist and wheel"
quietly "$python" -m build --no-isolation --outdir "$work/dist" "$work/source"
quietly "$python" -m venv --system-site-packages "$work/wheel-env"
quietly "$work/wheel-env/bin/pip" install --no-index --no-deps "$work"/dist/volkit-*.whl
echo "== the suite against the installed wheel"
run_suite "$work/wheel-env"

echo "== pip install . from the unpacked sdist"
mkdir "$work/unpacked"
tar -xzf "$work"/dist/volkit-*.tar.gz -C "$work/unpacked"
quietly "$python" -m venv --system-site-packages "$work/pip-env"
(cd "$work"/unpacked/volkit-* && quietly "$work/pip-env/bin/pip" install --no-build-isolation --no-index .)
echo "== the suite against the package pip installed"
run_suite "$work/pip-env"
