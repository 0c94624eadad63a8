# SPDX-License-Identifier: MIT
"""What the Python module's tests share: sdwcat to compare with, the corpus,
and the test documents the fixture writer makes."""

from __future__ import annotations

import json
import os
import subprocess
from pathlib import Path
from typing import List

import pytest


def pytest_configure(config):
    config.addinivalue_line("markers", "dask: starts a Dask cluster of worker processes")


def _corpus() -> Path:
    return Path(os.environ.get("SDW_CORPUS") or os.environ.get("SDW_CORPUS_DEFAULT", ""))


@pytest.fixture(scope="session")
def corpus_files() -> List[Path]:
    folder = _corpus()
    files = sorted(folder.glob("*.sdw")) if str(folder) and folder.is_dir() else []
    if not files:
        pytest.skip(f"no corpus at {folder} (set SDW_CORPUS)")
    return files


@pytest.fixture(scope="session")
def documents(tmp_path_factory) -> Path:
    """The fixture writer's documents: letter.sdw, cafe.sdw and the bad ones."""
    folder = tmp_path_factory.mktemp("documents")
    subprocess.run([os.environ["SDW_TEST_DOCUMENT_WRITER"], str(folder)], check=True)
    return folder


def run_sdwcat(*arguments: str, input: bytes | None = None) -> subprocess.CompletedProcess:
    return subprocess.run(
        [os.environ["SDWCAT"], *arguments], input=input, capture_output=True, check=False
    )


# sdwcat's options for the module's two deliveries: extended (the default
# of both) and classic (extended=False, sdwcat --no-extended).
MODES = {"extended": [], "classic": ["--no-extended"]}


def sdwcat_json(*arguments: str, input: bytes | None = None, mode: str = "extended") -> list:
    """The JSON objects sdwcat --format jsonl writes for the arguments."""
    run = run_sdwcat("--format", "jsonl", *MODES[mode], *arguments, input=input)
    return [json.loads(line) for line in run.stdout.decode().splitlines()]


def sdwcat_text(*arguments: str, mode: str = "extended") -> str:
    return run_sdwcat(*MODES[mode], *arguments).stdout.decode()
