"""Builds volkit's extension modules with the project's own CMake build
(cmake/Python.cmake), so that pip and python3 -m build compile exactly what
the CMake presets do, with the same floating-point flags. The package's
Python sources are in python/volkit; pyproject.toml holds the metadata."""

import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent


def require_build_tools():
    """Stops at once, saying what to do, when the interpreter lacks what the
    build needs: NumPy's headers for the extensions and wheel for pip's
    wheel (whose absence setuptools reports as "invalid command
    'bdist_wheel'", naming nothing of the cause). An sdist needs neither."""
    if "sdist" in sys.argv[1:]:
        return
    missing = [name for name in ("numpy", "wheel") if importlib.util.find_spec(name) is None]
    if missing:
        sys.exit(f"volkit: the interpreter {sys.executable} has no {' and no '.join(missing)}, which building "
                 "volkit needs. Build with an interpreter that has them: on Debian /usr/bin/python3 (apt-get install "
                 "python3-numpy python3-wheel python3-venv), for example\n"
                 "    /usr/bin/python3 -m venv --system-site-packages ~/volkit-env\n"
                 "    ~/volkit-env/bin/pip install --no-build-isolation .\n"
                 f"or install them into this interpreter's environment ({sys.executable} -m pip install numpy wheel).")


require_build_tools()

from setuptools import Extension, setup  # noqa: E402  (after the check, which names what is missing)
from setuptools.command.build_ext import build_ext  # noqa: E402


def module_names():
    """The modules of the module table, modules.txt, in its order."""
    rows = (line.split() for line in (ROOT / "modules.txt").read_text().splitlines())
    return [row[0] for row in rows if row and not row[0].startswith("#")]


class CMakeBuild(build_ext):
    """Configures the project for its Python modules alone, builds them, and
    puts each extension and the help files where setuptools packs them."""

    def run(self):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                        "-DTOOLKIT_TESTS=OFF", "-DTOOLKIT_BENCH=OFF", "-DTOOLKIT_OCTAVE=OFF",
                        "-DTOOLKIT_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "python_package", "-j", jobs], check=True)
        built = build_dir / "python" / "volkit"
        for extension in self.extensions:
            target = pathlib.Path(self.get_ext_fullpath(extension.name))
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(built / target.name, target)
        package = pathlib.Path(self.get_ext_fullpath(self.extensions[0].name)).parent
        shutil.copytree(built / "help", package / "help", dirs_exist_ok=True)
        shutil.copyfile(built / "_version.py", package / "_version.py")


# Gateways built for Python alone (cmake/Python.cmake): accum_derivs3 and
# pair_blocks3 continued from given sums, with which volkit.dask carries a
# chunked sample, and thin_volume over a volume's axes in any order.
PYTHON_ONLY_MODULES = ["accum_derivs3_carry", "pair_blocks3_carry", "thin_volume_axes"]

setup(ext_modules=[Extension(f"volkit._{name}", sources=[]) for name in module_names() + PYTHON_ONLY_MODULES],
      cmdclass={"build_ext": CMakeBuild})
