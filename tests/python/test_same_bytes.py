# SPDX-License-Identifier: MIT
"""The module, its command and a Dask task write the very bytes sdwcat
writes: the JSON line, the text, the failure objects, the manifest lines and
the exit status, control characters in names and texts included."""

from __future__ import annotations

import errno
import json
import os
import subprocess
import sys

import pytest

import sdwfilter
from conftest import MODES, run_sdwcat
from sdwfilter import _core
from sdwfilter.dask import ArchiveResult, convert_batch
from sdwfilter.dask._resume import keys_of
from sdwfilter.dask._walk import walk_inputs

_CASES = ["controls.sdw", "letter.sdw", "cafe.sdw", "broken-chain.sdw"]


def _sdwcat(*arguments: str, mode: str, input: bytes | None = None) -> bytes:
    return run_sdwcat(*MODES[mode], *arguments, input=input).stdout


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("name", _CASES)
def test_to_json_and_text_are_sdwcats_bytes(documents, name, mode):
    path = str(documents / name)
    extended = mode == "extended"
    document = sdwfilter.convert(path, extended=extended)
    assert (document.to_json() + "\n").encode() == _sdwcat("--format", "jsonl", path, mode=mode)
    assert document.text.encode() == _sdwcat(path, mode=mode)
    without = sdwfilter.convert(path, extended=extended, page_styles=False)
    assert without.text.encode() == _sdwcat("--no-page-styles", path, mode=mode)
    data = (documents / name).read_bytes()
    from_memory = sdwfilter.convert(data if b"\0" in data else bytearray(data), extended=extended)
    assert (from_memory.to_json() + "\n").encode() == _sdwcat(
        "--format", "jsonl", "-", mode=mode, input=data)


def test_control_characters_are_escaped_as_sdwcat_escapes_them(documents):
    line = sdwfilter.convert(documents / "controls.sdw").to_json()
    assert "\\u001B\\u0008\\u007F\\u001D" in line
    assert "\x7f" not in line and "\\b" not in line and "\\u001b" not in line
    assert json.loads(line)["paragraphs"][1] == "\x1b\x08\x7f\x1d"


@pytest.mark.parametrize("mode", MODES)
def test_a_dask_batch_writes_sdwcats_lines_and_manifest(documents, tmp_path, mode):
    names = _CASES + ["refused.sdw", "random.sdw", "missing.sdw"]
    paths = [str(documents / name) for name in names]
    manifest = tmp_path / "sdwcat.manifest.jsonl"
    expected = run_sdwcat("--format", "jsonl", *MODES[mode], "--manifest", str(manifest), *paths)
    inputs = walk_inputs(paths)
    shards = tmp_path / "shards"
    shards.mkdir()
    statuses = convert_batch("000000-test", inputs, keys_of(inputs), str(shards), "auto",
                             mode == "extended", mode)
    assert (shards / "000000-test.jsonl").read_bytes() == expected.stdout
    # sdwcat wrote to standard output; the batch's lines went to its shard.
    wrote = '"output":"shards/000000-test.jsonl"}'
    ours = (shards / "000000-test.manifest.jsonl").read_text().splitlines()
    theirs = manifest.read_text().splitlines()
    assert len(ours) == len(theirs)
    for mine, sdwcats in zip(ours, theirs):
        assert mine.replace(wrote, '"output":null}') == sdwcats
    assert statuses == {"converted": 1, "converted with warnings": 2, "read in part": 1,
                        "failed": 2, "unreadable": 1}


def test_a_dask_batch_writes_its_files_as_it_converts_and_fails_on_a_full_disk(documents,
                                                                               tmp_path):
    # Over a MiB of lines, failures among them: written a MiB at a time as
    # the results come, they are the bytes the batch hands back whole.
    names = _CASES + ["refused.sdw", "missing.sdw"]
    entries = [(1, os.fsencode(documents / name), os.fsencode(documents / name), True, None,
                None) for name in names * 120]
    whole = _core.convert_shard(entries, b"shards/x.jsonl", "auto", True, 1, 60, 0)
    lines, records = whole[0], whole[1].encode()
    assert len(lines) > 1 << 20
    with open(tmp_path / "lines", "wb") as shard, open(tmp_path / "records", "wb") as manifest:
        written = _core.convert_shard(entries, b"shards/x.jsonl", "auto", True, 1, 60, 0,
                                      shard.fileno(), manifest.fileno())
    assert (tmp_path / "lines").read_bytes() == lines
    assert (tmp_path / "records").read_bytes() == records
    assert written == (len(lines), len(records)) + tuple(whole[2:])
    with open("/dev/full", "wb") as full, open(tmp_path / "again", "wb") as manifest:
        with pytest.raises(OSError) as raised:
            _core.convert_shard(entries, b"shards/x.jsonl", "auto", True, 1, 60, 0,
                                full.fileno(), manifest.fileno())
    assert raised.value.errno == errno.ENOSPC


def test_read_in_part_fails_the_run_as_in_sdwcat(documents):
    path = str(documents / "broken-chain.sdw")
    assert run_sdwcat("--format", "jsonl", path).returncode == 1
    run = subprocess.run([sys.executable, "-m", "sdwfilter", path], capture_output=True)
    assert run.returncode == 1
    assert run.stdout == run_sdwcat("--format", "jsonl", path).stdout
    assert ArchiveResult(statuses={"read in part": 1, "converted": 4}).problems == 1
    assert ArchiveResult(statuses={"converted with warnings": 2, "passed over": 1}).problems == 0
