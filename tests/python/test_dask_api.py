# SPDX-License-Identifier: MIT
"""sdwfilter.dask as a Dask user works with it, on local clusters the tests
start: a run's shards read back as a dask.bag and a dask.dataframe, a run
that returns a future to combine with the user's own tasks, and reruns
with nothing left to convert that start no cluster."""

from __future__ import annotations

import json
import os
import re
import shutil
from collections import Counter
from pathlib import Path

import pytest

from conftest import sdwcat_json
from test_dask import (SMALL_BATCH, _check_like_sdwcat, _manifest, _replace_keeping_size_and_time,
                       _small_archive)

distributed = pytest.importorskip("distributed")
from distributed import Client, Future, LocalCluster  # noqa: E402

from sdwfilter.dask import convert_archive, read_metadata, read_shards  # noqa: E402
from sdwfilter.dask.__main__ import main  # noqa: E402

pytestmark = pytest.mark.dask


@pytest.fixture(scope="module")
def client():
    """A client of a cluster of two worker processes, not the default one:
    each test says which cluster it uses."""
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0") as cluster, \
            Client(cluster, set_as_default=False) as client:
        yield client


def _archive_with_failures(documents: Path, root: Path) -> Path:
    """The small archive, two documents that fail and a file that is no document."""
    _small_archive(documents, root)
    for name in ("refused.sdw", "truncated.sdw"):
        shutil.copyfile(documents / name, root / "folder-1" / name)
    (root / "folder-0" / "notes.txt").write_text("not a document\n")
    with open(os.path.join(os.fsencode(root), b"folder-0", b"Br\xe9sil.sdw"), "wb") as odd:
        odd.write((documents / "letter.sdw").read_bytes())  # a name that is not UTF-8
    return root


def _remove_one_add_one(documents: Path, root: Path) -> None:
    (root / "folder-0" / "doc-02.sdw").unlink()
    shutil.copyfile(documents / "cafe.sdw", root / "folder-1" / "added.sdw")


COLLECTION_CASES = [
    # (delivery, what changes before a rerun, None for one run only)
    ("extended", None),
    ("classic", None),
    ("extended", _remove_one_add_one),
]


@pytest.mark.parametrize("mode,change", COLLECTION_CASES)
def test_the_shards_read_as_a_bag_and_a_dataframe(client, documents, tmp_path, mode, change):
    root = _archive_with_failures(documents, tmp_path / "archive")
    out = tmp_path / "out"
    options = {"batch_size": SMALL_BATCH, "extended": mode == "extended"}
    convert_archive([str(root)], out, client, **options)
    if change is not None:
        change(documents, root)
        assert convert_archive([str(root)], out, client, **options).batches_converted > 0
    expected = sdwcat_json(str(root), mode=mode)

    # The bag: sdwcat's JSON objects, each once, one partition per shard named in the manifest.
    bag = read_shards(out)
    records = client.compute(bag).result()
    assert Counter(json.dumps(r, sort_keys=True) for r in records) == Counter(
        json.dumps(r, sort_keys=True) for r in expected)
    assert bag.npartitions == len({r["output"] for r in _manifest(out) if r["output"]})
    statuses = client.compute(bag.pluck("status").frequencies()).result()
    assert dict(statuses) == dict(Counter(r["status"] for r in expected))

    # The dataframe: a row per line, counts as integers or missing.
    pandas = pytest.importorskip("pandas")
    frame = read_metadata(out)
    assert frame.npartitions == bag.npartitions
    rows = client.compute(frame).result().set_index("file")
    assert sorted(rows.index) == sorted(r["file"] for r in expected)
    for column in ("pages", "words", "characters", "warnings", "paragraphs", "meta:editing-cycles"):
        assert str(rows[column].dtype) == "Int64", column
    for record in expected:
        row = rows.loc[record["file"]]
        assert row["status"] == record["status"]
        if "error" in record:  # an input that gave no document
            assert row["error"] == record["error"] and pandas.isna(row["pages"])
            continue
        assert pandas.isna(row["error"])
        assert pandas.isna(row["fileBytes"]) if "fileBytes" not in record else (
            row["fileBytes"] == record["fileBytes"])
        assert row["paragraphs"] == len(record["paragraphs"])
        for count in ("pages", "words", "characters"):
            value = record["statistics"][count]
            assert pandas.isna(row[count]) if value is None else row[count] == value
        metadata = record.get("metadata") or {}
        for field in ("dc:title", "dc:creator", "meta:creation-date", "meta:editing-cycles"):
            value = metadata.get(field)
            assert pandas.isna(row[field]) if value is None else row[field] == value, field
    assert (rows["status"] == "failed").sum() == 2  # refused.sdw, truncated.sdw
    assert rows["fileBytes"].notna().sum() == 1  # Br\xe9sil.sdw
    if mode == "classic":
        assert rows["dc:creator"].isna().all()


def test_readers_want_a_finished_run(tmp_path):
    (tmp_path / "shards").mkdir()
    for reader in (read_shards, read_metadata):
        with pytest.raises(FileNotFoundError, match="finished run"):
            reader(tmp_path)


def _converted_documents(result) -> int:
    """A user's own task on the run's result: the documents its manifest counts."""
    with open(result.manifest, encoding="utf-8") as manifest:
        return sum(json.loads(line)["status"].startswith("converted") for line in manifest)


FUTURE_CASES = [
    # (what changes before the run, batches converted)
    ("a first run", lambda documents, root: None, 3),
    ("nothing left to convert", lambda documents, root: None, 0),
    ("a new document", lambda documents, root: shutil.copyfile(
        documents / "letter.sdw", root / "folder-1" / "new.sdw"), 1),
]


def test_convert_archive_without_waiting_returns_a_future(client, documents, tmp_path):
    root = _small_archive(documents, tmp_path / "archive")
    out = tmp_path / "out"
    for what, change, converted in FUTURE_CASES:
        change(documents, root)
        future = convert_archive([str(root)], out, client, batch_size=SMALL_BATCH, wait=False)
        assert isinstance(future, Future), what
        # Combined with the user's own work: a task of theirs that takes the result.
        counted = client.submit(_converted_documents, future, pure=False)
        result, documents_counted = client.gather([future, counted])
        assert result.batches_converted == converted, what
        assert result.manifest == str(out / "manifest.jsonl")
        assert result.statuses == Counter(r["status"] for r in _manifest(out)), what
        assert documents_counted == result.inputs, what
        _check_like_sdwcat(out, [str(root)])


def test_without_waiting_a_client_is_needed(documents, tmp_path):
    with pytest.raises(ValueError, match="needs a client"):
        convert_archive([str(documents / "letter.sdw")], tmp_path / "out", wait=False)
    assert not (tmp_path / "out").exists()


# Reruns with nothing left to convert: the clusters started are counted as
# LocalCluster is called (each one a real cluster).

def _by_command(options):
    """The command on a local cluster of one worker: its exit status and
    the batches its summary says it converted."""
    def run(root: Path, out: Path, capsys):
        capsys.readouterr()
        status = main(["--scheduler", "local", "--workers", "1", "--batch-size", str(SMALL_BATCH),
                       *options, str(root), str(out)])
        summary = capsys.readouterr().err
        found = re.search(r"(\d+) batches converted", summary)
        assert found, summary
        return status, int(found[1])
    return run


def _by_function(**options):
    def run(root: Path, out: Path, capsys):
        result = convert_archive([str(root)], out, batch_size=SMALL_BATCH, **options)
        return (1 if result.problems else 0), result.batches_converted
    return run


NO_CLUSTER_STEPS = [
    # (what is done to the archive, the run, clusters started, its exit status
    # and the batches it converted)
    ("a first run", lambda documents, root: None, _by_command([]), 1, (0, 3)),
    ("nothing changed", lambda documents, root: None, _by_command([]), 0, (0, 0)),
    ("nothing changed, digests checked", lambda documents, root: None,
     _by_command(["--check-digests"]), 0, (0, 0)),
    ("nothing changed, convert_archive without a client", lambda documents, root: None,
     _by_function(), 0, (0, 0)),
    ("nothing changed, convert_archive checking digests", lambda documents, root: None,
     _by_function(check_digests=True), 0, (0, 0)),
    # refused.sdw in the place of a document: it fails.
    ("content replaced, size and time kept, digests checked", _replace_keeping_size_and_time,
     _by_command(["--check-digests"]), 1, (1, 1)),
]


def test_a_run_with_nothing_left_to_convert_starts_no_cluster(documents, tmp_path, monkeypatch, capsys):
    from distributed import default_client

    with pytest.raises(ValueError):
        default_client()  # no client in use, so a run without one starts its own
    started = []

    class CountedCluster(LocalCluster):
        def __init__(self, *arguments, **keywords):
            started.append(keywords.get("n_workers"))
            super().__init__(*arguments, **keywords)

    monkeypatch.setattr(distributed, "LocalCluster", CountedCluster)
    root = _small_archive(documents, tmp_path / "archive")
    out = tmp_path / "out"
    for what, change, run, clusters, outcome in NO_CLUSTER_STEPS:
        change(documents, root)
        started.clear()
        assert run(root, out, capsys) == outcome, what
        assert len(started) == clusters, what
        _check_like_sdwcat(out, [str(root)])
