"""pip install with an interpreter that lacks NumPy and wheel stops before
anything is built, with a message that says what to do."""

import pathlib
import shutil
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_an_interpreter_without_numpy_gets_told_what_to_do(tmp_path):
    if not (ROOT / "setup.py").exists():
        pytest.skip("no source tree beside the suite")
    # A fresh virtual environment without the system's packages: pip and
    # setuptools, but neither NumPy nor wheel. What pip reads at once is copied.
    source = tmp_path / "source"
    source.mkdir()
    for name in ("setup.py", "pyproject.toml", "VERSION", "README.md"):
        shutil.copy(ROOT / name, source / name)
    environment = tmp_path / "env"
    subprocess.run([sys.executable, "-m", "venv", str(environment)], check=True)
    pip = subprocess.run([str(environment / "bin" / "pip"), "install", "--no-build-isolation", "--no-index",
                          str(source)], capture_output=True, text=True)
    output = pip.stdout + pip.stderr
    assert pip.returncode != 0
    assert "has no numpy and no wheel, which building volkit needs" in output, output
    assert "/usr/bin/python3 -m venv --system-site-packages" in output
    assert "bdist_wheel" not in output and "CMake" not in output
