"""Builds volkit's extension modules with the project's own CMake build
(cmake/Python.cmake), so that pip and python3 -m build compile exactly what
the CMake presets do, with the same floating-point flags. The package's
Python sources are in python/volkit; pyproject.toml holds the metadata."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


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
        help_dir = pathlib.Path(self.get_ext_fullpath(self.extensions[0].name)).parent / "help"
        shutil.copytree(built / "help", help_dir, dirs_exist_ok=True)


# Gateways built for Python alone (cmake/Python.cmake): accum_derivs3 and
# pair_blocks3 continued from given sums, with which volkit.dask carries a
# chunked sample.
PYTHON_ONLY_MODULES = ["accum_derivs3_carry", "pair_blocks3_carry"]

setup(ext_modules=[Extension(f"volkit._{name}", sources=[]) for name in module_names() + PYTHON_ONLY_MODULES],
      cmdclass={"build_ext": CMakeBuild})
