# SPDX-License-Identifier: MIT
"""sdwfilter.convert_many and convert_shard, the host library's batch engine
from Python: the same bytes and manifest lines as sdwcat over the same
inputs, results in input order, and documents that crash or hang their
worker (made so by the fault shim sdwcat's worker tests preload) failing
alone."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import sdwfilter
from conftest import run_sdwcat


@pytest.mark.parametrize("format", ["jsonl", "json", "text"])
def test_convert_many_gives_sdwcats_bytes_and_manifest_in_input_order(documents, tmp_path, format):
    manifest = tmp_path / "sdwcat.manifest.jsonl"
    missing = str(documents / "missing.sdw")
    expected = run_sdwcat("--jobs", "3", "--format", format, "--manifest", str(manifest),
                          str(documents), missing)
    results = list(sdwfilter.convert_many([documents, missing], jobs=3, format=format,
                                          manifest=True))
    assert b"".join(result.output for result in results) == expected.stdout
    assert "".join(result.manifest for result in results) == manifest.read_text()
    records = [json.loads(line) for line in manifest.read_text().splitlines()]
    assert [result.path for result in results] == [record["path"] for record in records]
    assert [result.status for result in results] == [record["status"] for record in records]
    assert [result.sha256 for result in results] == [record["sha256"] for record in records]
    assert any(result.problem for result in results)


def test_without_a_manifest_results_carry_neither_line_nor_digest(documents):
    results = list(sdwfilter.convert_many([documents / "letter.sdw"], jobs=1))
    assert [(result.manifest, result.sha256) for result in results] == [(None, None)]
    assert results[0].size == (documents / "letter.sdw").stat().st_size


@pytest.mark.parametrize("format", ["jsonl", "text"])
def test_each_result_gives_what_convert_gives(documents, format):
    """A converted input's document is convert()'s, part for part; one not
    converted raises its status and reason."""
    corpus = Path(os.environ.get("SDW_CORPUS") or os.environ.get("SDW_CORPUS_DEFAULT", ""))
    inputs = [documents] + (sorted(corpus.glob("*.sdw"))[:3] if str(corpus) else [])
    results = list(sdwfilter.convert_many(inputs, jobs=2, format=format))
    converted = [result for result in results if result.error is None]
    assert len(converted) >= 3
    for result in converted:
        document = result.document
        expected = sdwfilter.convert(result.path)
        assert isinstance(document, sdwfilter.Document) and document is result.document
        assert document.to_json() == expected.to_json(), result.path
        assert document == expected
        for part in ("path", "paragraphs", "page_style_paragraphs", "spans", "properties",
                     "versions", "statistics", "warnings", "status", "charset", "text",
                     "metadata", "blocks", "sections", "created", "revision"):
            assert getattr(document, part) == getattr(expected, part), (result.path, part)
        assert repr(document) == repr(expected)
    failed = [result for result in results if result.error is not None]
    assert {result.status for result in failed} >= {"failed", "passed over"}
    for result in failed:
        with pytest.raises(sdwfilter.ConversionFailed) as raised:
            result.document
        assert isinstance(raised.value, sdwfilter.Error)
        assert (raised.value.path, raised.value.status) == (result.path, result.status)
        assert raised.value.cause == result.reason


def test_convert_shard_gives_sdwcats_lines_and_manifest(documents, tmp_path):
    paths = [str(documents / name) for name in ("letter.sdw", "random.sdw", "missing.sdw",
                                                "broken-chain.sdw")] + [str(documents)]
    manifest = tmp_path / "sdwcat.manifest.jsonl"
    expected = run_sdwcat("--format", "jsonl", "--manifest", str(manifest), *paths)
    shard = sdwfilter.convert_shard(paths, jobs=2)
    assert shard.lines == expected.stdout
    assert shard.manifest == manifest.read_text()
    assert shard.statuses == [json.loads(line)["status"]
                              for line in manifest.read_text().splitlines()]


def test_closing_convert_many_early_stops_the_run(documents):
    results = sdwfilter.convert_many([documents / "letter.sdw"] * 500, jobs=2)
    first = next(results)
    results.close()
    assert first.path.endswith("letter.sdw") and first.output


def test_bad_arguments_are_refused(documents):
    with pytest.raises(ValueError):
        list(sdwfilter.convert_many([documents], jobs=0))
    with pytest.raises(ValueError):
        list(sdwfilter.convert_many([documents], format="xml"))
    with pytest.raises(ValueError):
        list(sdwfilter.convert_many([""]))
    with pytest.raises(TypeError):
        list(sdwfilter.convert_many([3]))
    with pytest.raises(ValueError):
        list(sdwfilter.convert_many([documents], charset="no-such-set"))


def faulty_folder(documents: Path, folder: Path) -> Path:
    """The letter four times, the middle two named so that the fault shim
    crashes and hangs the process converting them."""
    folder.mkdir()
    for name in ("a-letter.sdw", "crash-letter.sdw", "hang-letter.sdw", "z-letter.sdw"):
        shutil.copyfile(documents / "letter.sdw", folder / name)
    return folder


def with_fault_shim() -> dict:
    """The environment that preloads the shim, and the filter after it: the
    shim's VwStreamRead hands on to the filter's, which must then be in the
    global scope (Python loads the extension's libraries into its own)."""
    filter_library = os.path.join(os.environ["SDW_BUILD_DIR"], "libsdwfilter.so.0")
    return {**os.environ, "LD_PRELOAD": os.environ["SDW_FAULT_SHIM"] + " " + filter_library}


_CONVERT_MANY = """
import json, os, sys
import sdwfilter
for result in sdwfilter.convert_many([sys.argv[1]], jobs=int(sys.argv[2]), timeout=2):
    print(json.dumps([os.path.basename(result.path), result.status, result.reason]))
"""


@pytest.mark.parametrize("jobs", [1, 3])
def test_a_document_that_crashes_or_hangs_fails_alone(documents, tmp_path, jobs):
    folder = faulty_folder(documents, tmp_path / "inputs")
    run = subprocess.run([sys.executable, "-c", _CONVERT_MANY, str(folder), str(jobs)],
                         env=with_fault_shim(), capture_output=True, timeout=300)
    assert run.returncode == 0, run.stderr
    status = sdwfilter.convert(documents / "letter.sdw").status
    assert [json.loads(line) for line in run.stdout.decode().splitlines()] == [
        ["a-letter.sdw", status, None],
        ["crash-letter.sdw", "failed", "worker killed by signal 11"],
        ["hang-letter.sdw", "failed", "timed out after 2 s"],
        ["z-letter.sdw", status, None],
    ]


_KEPT_WORKERS = """
import json, os, sys
from sdwfilter import _core

def children():
    found = []
    for task in os.listdir("/proc/self/task"):
        with open(f"/proc/self/task/{task}/children") as listed:
            found += [int(pid) for pid in listed.read().split()]
    return sorted(found)

def shard(folder, keep):
    entries = [(0, os.fsencode(folder), os.fsencode(folder), False, None, None)]
    lines, records, statuses, has_line, digests = _core.convert_shard(
        entries, b"shard.jsonl", "auto", True, 1, 2, 0, keep_workers=keep)
    return [lines.decode(), records, statuses, has_line, digests]

fresh = [shard(sys.argv[1], False), shard(sys.argv[2], False)]
assert children() == []
kept = [shard(sys.argv[1], True), shard(sys.argv[2], True)]
worker = children()
again = shard(sys.argv[2], True)
print(json.dumps({"fresh": fresh, "kept": kept, "again": again,
                  "worker": worker, "still": children()}))
"""


def test_kept_workers_run_batches_in_turn_as_fresh_ones_do(documents, tmp_path):
    faulty = faulty_folder(documents, tmp_path / "faulty")
    plain = tmp_path / "plain"
    plain.mkdir()
    for name in ("b-letter.sdw", "c-letter.sdw"):
        shutil.copyfile(documents / "letter.sdw", plain / name)
    run = subprocess.run([sys.executable, "-c", _KEPT_WORKERS, str(faulty), str(plain)],
                         env=with_fault_shim(), capture_output=True, timeout=300)
    assert run.returncode == 0, run.stderr
    runs = json.loads(run.stdout)
    # The same shards, manifest lines and statuses as a fresh engine's: the
    # document that crashes and the one that hangs fail alone, and their
    # workers' replacements convert the rest and the next batch.
    assert runs["kept"] == runs["fresh"]
    statuses = runs["kept"][0][2]
    assert statuses[1:3] == ["failed", "failed"] and statuses[0] == statuses[3] != "failed"
    assert "worker killed by signal 11" in runs["kept"][0][1]
    assert "timed out after 2 s" in runs["kept"][0][1]
    # One worker stays between batches and serves the next.
    assert len(runs["worker"]) == 1
    assert runs["again"] == runs["fresh"][1]
    assert runs["still"] == runs["worker"]
