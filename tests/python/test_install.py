# SPDX-License-Identifier: MIT
"""The module as cmake --install puts it under a prefix: importable from the
prefix's package folder, finding the host library by its relative run path."""

from __future__ import annotations

import json
import os
import subprocess
import sys

from conftest import sdwcat_json


def test_the_installed_module_converts(documents, tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["SDW_BUILD_DIR"], "--prefix", str(prefix)],
                   check=True, capture_output=True)
    packages = [p.parent.parent for p in prefix.rglob("sdwfilter/__init__.py")]
    assert len(packages) == 1
    assert (packages[0] / "sdwfilter" / "py.typed").is_file()
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    environment["PYTHONPATH"] = str(packages[0])
    letter = str(documents / "letter.sdw")
    run = subprocess.run([sys.executable, "-m", "sdwfilter", letter], env=environment,
                         capture_output=True, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert json.loads(run.stdout) == sdwcat_json(letter)[0]
    where = subprocess.run([sys.executable, "-c", "import sdwfilter; print(sdwfilter.__file__)"],
                           env=environment, capture_output=True, text=True, cwd=tmp_path)
    assert where.stdout.startswith(str(prefix))
