# SPDX-License-Identifier: MIT
"""What the Python module's tests share: sdwcat to compare with, the corpus,
the test documents the fixture writer makes, and a tree of folders deeper
than any path reaches."""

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


# Folders "d" nested deeper than any path can reach ("d/" a level, past
# PATH_MAX).
DEEP_TREE_DEPTH = 3000


def make_deep_tree(top: Path, document: bytes, depth: int = DEEP_TREE_DEPTH) -> None:
    """depth nested folders "d" below top, a document at depth 10 and one in
    the deepest; made through folder descriptors, as no path reaches it."""
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for level in range(1, depth + 1):
            os.mkdir("d", dir_fd=fd)
            inner = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
            if level in (10, depth):
                with open(os.open("doc.sdw", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "wb") as file:
                    file.write(document)
    finally:
        os.close(fd)


def remove_deep_tree(top: Path) -> None:
    """Removes what make_deep_tree made, from the bottom, with descriptors
    (shutil.rmtree recurses)."""
    fds = [os.open(top, os.O_RDONLY | os.O_DIRECTORY)]
    try:
        while True:
            try:
                fds.append(os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fds[-1]))
            except FileNotFoundError:
                break
        while len(fds) > 1:
            for name in os.listdir(fds[-1]):
                os.unlink(name, dir_fd=fds[-1])
            os.close(fds.pop())
            os.rmdir("d", dir_fd=fds[-1])
    finally:
        for fd in fds:
            os.close(fd)
