"""The README's Python example runs and prints what its comments state."""

import contextlib
import io
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_readme_python_example_prints_what_it_states():
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    # The first Python block of the Python way in (later ones sketch clusters).
    section = readme.split("**Python: `pip install .`**", 1)[1]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    stated = [line.rsplit("# ", 1)[1] for line in code.splitlines() if line.lstrip().startswith("print(")]
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(code, "README.md", "exec"), {})
    assert printed.getvalue().splitlines() == stated
