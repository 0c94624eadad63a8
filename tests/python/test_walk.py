# SPDX-License-Identifier: MIT
"""sdwfilter.walk: the inputs a batch finds, as sdwcat's manifest lists them
(a tree with a FIFO, a socket, links to a folder, a FIFO, a file and
nothing, a folder it may not search and one deeper than any path reaches),
a list read after the paths one entry at a time, exclusions, standard
input, and a list that cannot be opened."""

from __future__ import annotations

import json
import os
import shutil
import socket
import threading
from datetime import datetime, timezone
from pathlib import Path

import pytest

import sdwfilter
from conftest import make_deep_tree, remove_deep_tree, run_sdwcat

@pytest.fixture
def tree(documents, tmp_path):
    odd = tmp_path / "odd"
    (odd / "sub").mkdir(parents=True)
    shutil.copyfile(documents / "letter.sdw", odd / "sub" / "letter.sdw")
    shutil.copyfile(documents / "cafe.sdw", odd / "cafe.sdw")
    (odd / "notes.txt").write_text("not a document\n")
    os.mkfifo(odd / "fifo")
    os.symlink(odd / "sub", odd / "link-to-folder")
    os.symlink(odd / "fifo", odd / "link-to-fifo")
    os.symlink(odd / "cafe.sdw", odd / "link-to-file")
    os.symlink(odd / "nothing", odd / "link-to-nothing")
    unix = socket.socket(socket.AF_UNIX)
    unix.bind(str(odd / "socket"))
    locked = tmp_path / "locked"
    locked.mkdir()
    shutil.copyfile(documents / "letter.sdw", locked / "x.sdw")
    locked.chmod(0)
    deep = tmp_path / "deep"
    deep.mkdir()
    make_deep_tree(deep, (documents / "cafe.sdw").read_bytes())
    try:
        yield tmp_path
    finally:
        unix.close()
        locked.chmod(0o755)
        remove_deep_tree(deep)


ODD = [
    # (name in the odd folder, its status and reason: sdwcat's)
    ("cafe.sdw", None, None),
    ("fifo", "passed over", "a FIFO"),
    ("link-to-fifo", "passed over", "a symbolic link to a FIFO"),
    ("link-to-file", None, None),
    ("link-to-folder", "passed over", "a symbolic link to a directory, not followed"),
    ("link-to-nothing", "unreadable", "dangling symbolic link"),
    ("notes.txt", None, None),
    ("socket", "passed over", "a socket"),
    ("sub/letter.sdw", None, None),
]


def _utc(mtime_ns: int) -> str:
    return datetime.fromtimestamp(mtime_ns // 10**9, timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def test_the_walk_finds_what_sdwcats_manifest_lists(tree):
    paths = [str(tree / "odd"), str(tree / "locked"), str(tree / "deep"),
             str(tree / "odd" / "cafe.sdw")]
    found = list(sdwfilter.walk(paths))
    manifest = tree / "manifest.jsonl"
    run_sdwcat("-q", "--format", "jsonl", "--manifest", str(manifest), *paths)
    rows = [json.loads(line) for line in manifest.read_text().splitlines()]
    assert [entry.name for entry in found] == [row["path"] for row in rows]
    for entry, row in zip(found, rows):
        if entry.status is not None:
            assert (entry.status, entry.reason) == (row["status"], row["reason"]), entry.name
            assert entry.size is None and entry.mtime_ns is None
        else:
            assert (entry.size, _utc(entry.mtime_ns)) == (row["size"], row["mtime"]), entry.name
    assert [(e.name, e.status, e.reason) for e in found[: len(ODD)]] == [
        (str(tree / "odd" / name), status, reason) for name, status, reason in ODD]
    assert all(entry.from_directory for entry in found[: len(ODD)])
    assert found[len(ODD) - 1].folder == "sub"
    locked = not os.access(tree / "locked", os.R_OK)  # any folder is readable to some
    assert found[len(ODD)].name == str(tree / ("locked" if locked else "locked/x.sdw"))
    assert found[len(ODD)].unsearchable == locked
    # The folder no path reaches is one unreadable input ("d" sorts before
    # "doc.sdw"); what a path reaches comes before it.
    deepest = found[-3]
    assert (deepest.status, deepest.reason, deepest.unsearchable) == (
        "unreadable", "cannot search directory: File name too long", True)
    assert found[-2].name.endswith("/d/doc.sdw") and found[-2].status is None
    assert (found[-1].name, found[-1].from_directory) == (str(tree / "odd" / "cafe.sdw"), False)


def test_a_list_is_walked_after_the_paths_one_entry_at_a_time(tree):
    odd = tree / "odd"
    listing = tree / "list.fifo"
    os.mkfifo(listing)
    second = threading.Event()

    def write():
        with open(listing, "wb") as out:
            out.write(os.fsencode(odd / "sub") + b"\0")
            out.flush()
            second.wait(30)
            out.write(os.fsencode(odd / "cafe.sdw") + b"\0\0")

    writer = threading.Thread(target=write)
    writer.start()
    try:
        walked = sdwfilter.walk([odd / "notes.txt"], files_from=listing, separator="\0",
                                exclude=[(odd / "sub", "kept out")])
        first = next(walked)
        assert (first.name, first.from_directory, first.status) == (str(odd / "notes.txt"), False, None)
        # The list's first entry comes while its writer still holds the rest.
        listed = next(walked)
        assert (listed.name, listed.status, listed.reason) == (str(odd / "sub"), "passed over", "kept out")
        second.set()
        rest = list(walked)
        assert [(entry.name, entry.from_directory) for entry in rest] == [(str(odd / "cafe.sdw"), True)]
    finally:
        second.set()
        writer.join(30)


def test_standard_input_and_a_list_that_cannot_be_opened(tmp_path):
    (entry,) = sdwfilter.walk("-")
    assert (entry.name, entry.path, entry.standard_input) == ("-", "", True)
    with pytest.raises(ValueError, match="cannot read the list"):
        list(sdwfilter.walk([], files_from=tmp_path / "missing"))
    with pytest.raises(ValueError, match="separator"):
        list(sdwfilter.walk([], files_from=tmp_path / "missing", separator=","))
