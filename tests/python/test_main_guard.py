# SPDX-License-Identifier: MIT
"""convert_archive without a client from a script: the local cluster's
worker processes run the script again when they start, so a script whose
call is not under a main block is refused at once, with one line that says
why, and one whose call is runs."""

from __future__ import annotations

import json
import os
import subprocess
import sys
import textwrap

import pytest

CALL = """
import sys
from sdwfilter.dask import convert_archive

result = convert_archive([sys.argv[1]], sys.argv[2], batch_size=1)
print(json.dumps(result.statuses))
"""


def _run(script_text: str, documents, tmp_path, timeout: float):
    script = tmp_path / "convert.py"
    script.write_text(script_text)
    return subprocess.run(
        [sys.executable, str(script), str(documents / "letter.sdw"), str(tmp_path / "out")],
        capture_output=True, text=True, timeout=timeout, check=False,
    )


@pytest.mark.parametrize("placement", ["top level", "in a function called at the top level"])
def test_a_script_without_a_main_block_is_refused_at_once(placement, documents, tmp_path):
    if placement == "top level":
        text = "import json\n" + CALL
    else:
        text = "import json\ndef convert():\n" + textwrap.indent(CALL, "    ") + "\nconvert()\n"
    run = _run(text, documents, tmp_path, timeout=120)
    assert run.returncode == 1
    last = run.stderr.strip().splitlines()[-1]
    assert last.startswith("sdwfilter.dask._main_guard.UnguardedMainError: ")
    assert f"{tmp_path / 'convert.py'}:" in last
    assert 'if __name__ == "__main__":' in last
    assert "Traceback" in run.stderr and run.stderr.count("\n") < 40
    assert not (tmp_path / "out" / "manifest.jsonl").exists()


@pytest.mark.dask
def test_a_script_with_a_main_block_converts(documents, tmp_path):
    text = "import json\n\nif __name__ == '__main__':\n" + textwrap.indent(CALL, "    ")
    run = _run(text, documents, tmp_path, timeout=300)
    assert run.returncode == 0, run.stderr
    assert json.loads(run.stdout.splitlines()[-1]) == {"converted": 1}
    assert os.path.exists(tmp_path / "out" / "manifest.jsonl")
