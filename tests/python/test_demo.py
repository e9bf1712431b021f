"""The Python demo (examples/demo.py) recovers what it synthesised."""

import importlib.util
import pathlib

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_demo_recovers_spots_and_skeleton(tmp_path, capsys):
    module_spec = importlib.util.spec_from_file_location("demo", ROOT / "examples" / "demo.py")
    demo = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(demo)
    result = demo.run(str(tmp_path))
    assert result["geometry"] == [96, 96, 40]
    assert np.abs(result["errors"]).max() < 0.1
    assert not result["normality_rejected"]
    assert (result["components"], result["end_points"], result["branch_points"]) == (1, 3, 1)
    assert pathlib.Path(result["picture"]).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert "6. thin_volume:" in capsys.readouterr().out
