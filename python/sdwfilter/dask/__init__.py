# SPDX-License-Identifier: MIT
"""Converting an archive on a Dask cluster.

    from distributed import Client
    from sdwfilter.dask import convert_archive
    result = convert_archive(["/archive"], "/shared/out", Client("tls://scheduler:8786"))

The inputs (files and directories, searched as sdwcat searches them: in name
order, files taken by content) are split into batches of ``batch_size``
inputs; each batch is converted in one task on one of the cluster's
workers, which writes the batch's JSONL shard, its part of the manifest and
its index (which inputs it holds) under ``output_dir/shards/``. Each file is
written to a temporary name and renamed when complete, and is named by the
batch (the position of its first input and a digest of its inputs), so a
task that runs again, after its worker was lost, leaves each document
exactly once. When every batch is done, ``output_dir/manifest.jsonl`` gets
one line per input, in input order, as sdwcat's ``--manifest`` writes it.

A second run with the same output folder converts only what earlier runs
did not: an input is done when a finished batch holds it with the same
name, path, size and modification time. Inputs that changed or went away
are taken out of their batches (rewritten without them), and the new or
changed ones are converted in new batches, so one new input costs one
batch. With ``check_digests`` the workers read the kept inputs again and
those whose SHA-256 changed are converted again too. Inputs that failed or
were unreadable stay so unless ``retry_failed`` is set; the result counts
those not retried. Other settings (charset, delivery) convert everything
again. docs/dask-runs.md has the details.

The workers read the inputs and write the output folder by the paths the
client sees: on several machines both must be on a shared file system,
mounted at the same place. Before converting, a probe file written by the
client and one written by each worker check that this holds;
``ClusterNotShared`` says which worker does not see what.
"""

from __future__ import annotations

import hashlib
import json
import os
import tempfile
import time
from dataclasses import dataclass, field
from typing import Any, Dict, Iterable, List, Optional, Sequence, Union

from .. import _core
from .._archive_records import convert_entry, failure_line, manifest_line
from . import _resume
from ._probe import ClusterNotShared, check_workers
from ._resume import INDEX_SUFFIX, PART_SUFFIX, SHARD_SUFFIX, Key
from ._walk import FAILED, Input, as_found_now, walk_inputs

__all__ = ["convert_archive", "ArchiveResult", "ClusterNotShared", "DEFAULT_BATCH_SIZE"]

DEFAULT_BATCH_SIZE = 200
SHARDS_FOLDER = "shards"
MANIFEST_NAME = "manifest.jsonl"
_PROBED_FILES = 1000

PathLike = Union[str, bytes, "os.PathLike[Any]"]


@dataclass
class ArchiveResult:
    """What a run did: the counts of the inputs by status (over every batch,
    those of earlier runs included), the batches converted now and those
    found done (trimmed ones among them), the failed or unreadable inputs
    of earlier runs not converted again, the inputs converted again because
    their digest changed, and where the manifest is."""

    statuses: Dict[str, int] = field(default_factory=dict)
    batches_converted: int = 0
    batches_done_before: int = 0
    not_retried: int = 0
    changed: int = 0
    manifest: str = ""
    seconds: float = 0.0

    @property
    def inputs(self) -> int:
        return sum(self.statuses.values())

    @property
    def problems(self) -> int:
        """Inputs that failed or could not be read."""
        return self.statuses.get("failed", 0) + self.statuses.get("unreadable", 0)


def _write_atomically(folder: str, name: str, lines: Iterable[str]) -> None:
    """Writes the file under a temporary name in the same folder, flushes it
    to the disk and renames it: the name holds the whole file or nothing."""
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=f".{name}.", suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", errors="surrogateescape", newline="\n") as file:
            for line in lines:
                file.write(line)
            file.flush()
            os.fsync(file.fileno())
        os.replace(temporary, os.path.join(folder, name))
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    _sync_folder(folder)


def _sync_folder(folder: str) -> None:
    try:
        fd = os.open(folder, os.O_RDONLY)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass
    finally:
        os.close(fd)


def _not_converted(item: Input, output: str):
    """The lines of an input the search already settled, not a regular file:
    as convert_entry gives them. What the search met in a directory is in the
    manifest only, as a folder that cannot be searched; a named input that
    failed has its line in the shard too."""
    assert item.status is not None and item.reason is not None
    if item.status != FAILED:
        return None, manifest_line(item.display, (None, None, None), item.status, item.reason, [],
                                   None), item.status
    return (failure_line(item.display, item.status, item.reason, []),
            manifest_line(item.display, (None, None, None), item.status, item.reason, [], output),
            item.status)


def convert_batch(
    name: str, inputs: List[Input], keys: List[Key], shards: str, charset: str, extended: bool,
    settings: str,
) -> Dict[str, int]:
    """The task: converts one batch and writes its shard, its part of the
    manifest, then its index (whose presence marks the batch done). Returns
    the counts of its inputs by status."""
    shard_name = name + SHARD_SUFFIX
    output = os.path.join(SHARDS_FOLDER, shard_name)
    lines: List[str] = []
    records: List[str] = []
    statuses: List[str] = []
    has_line: List[bool] = []
    digests: List[Optional[str]] = []
    for item in map(as_found_now, inputs):
        if item.status is not None:
            line, record, status = _not_converted(item, output)
        else:
            line, record, status = convert_entry(item.entry, charset, extended, output)
        if line is not None:
            lines.append(line)
        records.append(record)
        statuses.append(status)
        has_line.append(line is not None)
        digests.append(json.loads(record).get("sha256"))
    _write_atomically(shards, shard_name, lines)
    _write_atomically(shards, name + PART_SUFFIX, records)
    _write_atomically(shards, name + INDEX_SUFFIX,
                      _resume.index_lines(settings, keys, statuses, has_line, digests))
    counts: Dict[str, int] = {}
    for status in statuses:
        counts[status] = counts.get(status, 0) + 1
    return counts


def _probed(given: Sequence[PathLike], found: Sequence[Input], batch_size: int) -> List[bytes]:
    """What each worker must see: the named inputs and a file of every batch's
    worth of inputs (an empty folder mounted over the archive hides the
    files only)."""
    paths = [os.path.abspath(os.fsencode(path)) for path in given]
    files = [item.path for item in found if item.status is None and item.error is None]
    paths += files[::batch_size][:_PROBED_FILES]
    return paths


class _Cluster:
    """The client to run on: the one given, the one in use, or one of a local
    cluster started when first needed; its workers probed before first use."""

    def __init__(self, client: Any, shards: str, probed: List[bytes]) -> None:
        self._client = client
        self._own: Any = None
        self._shards = shards
        self._probed = probed
        self._checked = False

    def client(self) -> Any:
        if self._client is None:
            self._client = _default_client()
        if self._client is None:
            from .cluster import local_client

            self._own = self._client = local_client()
        if not self._checked:
            check_workers(self._client, self._shards, self._probed)
            self._checked = True
        return self._client

    def close(self) -> None:
        if self._own is not None:
            self._own.close_cluster()


def _changed(client: Any, finished: Sequence[_resume.Batch], wanted: set) -> List[Key]:
    """The inputs of earlier batches, still wanted, whose content differs
    from the digest taken when they were converted (read on the workers)."""
    held = [[(key, digest) for key, digest in zip(batch.keys, batch.digests)
             if key in wanted and digest is not None] for batch in finished]
    futures = client.map(_resume.changed_inputs, [pairs for pairs in held if pairs], pure=False)
    return [key for keys in client.gather(futures) for key in keys]


def _default_client():
    """The client in use, or None when there is none."""
    from distributed import default_client

    try:
        return default_client()
    except ValueError:
        return None


def convert_archive(
    inputs: Union[PathLike, Iterable[PathLike]],
    output_dir: PathLike,
    client: Any = None,
    *,
    batch_size: int = DEFAULT_BATCH_SIZE,
    charset: str = "auto",
    extended: bool = True,
    retry_failed: bool = False,
    check_digests: bool = False,
) -> ArchiveResult:
    """Converts the inputs on the cluster of ``client`` (by default the client
    in use, or else a local cluster of worker processes started for the run)
    into JSONL shards and a manifest under ``output_dir``; see the module's
    description. ``retry_failed`` converts again the inputs that failed or
    were unreadable in earlier runs; ``check_digests`` reads the inputs
    earlier runs converted again (on the workers) and converts those whose
    SHA-256 changed, even with the same size and modification time. Raises ClusterNotShared, before
    converting, when a worker does not see the client's inputs or output
    folder, and the task's exception when a batch cannot be written."""
    if batch_size < 1:
        raise ValueError("batch_size must be at least 1")
    started = time.monotonic()
    _core.check_charset(charset)
    if isinstance(inputs, (str, bytes, os.PathLike)):
        inputs = [inputs]
    inputs = list(inputs)
    found = walk_inputs(inputs)
    keys = _resume.keys_of(found)
    settings = f"{charset}\0{int(extended)}"
    output_dir = os.path.abspath(os.fsdecode(output_dir))
    shards = os.path.join(output_dir, SHARDS_FOLDER)
    os.makedirs(shards, exist_ok=True)

    finished = _resume.finished_batches(shards, settings)
    cluster = _Cluster(client, shards, _probed(inputs, found, batch_size))
    try:
        changed: List[Key] = []
        if check_digests and finished:
            changed = _changed(cluster.client(), finished, set(keys))
        plan = _resume.plan(keys, finished, batch_size, settings, retry_failed, changed)
        _resume.tidy(shards, plan.names())
        batches = list(plan.kept)
        for batch, positions in plan.trimmed:
            batches.append(_resume.write_trimmed(shards, settings, batch, positions, _write_atomically))
        result = ArchiveResult(manifest=os.path.join(output_dir, MANIFEST_NAME),
                               batches_done_before=len(batches), not_retried=plan.not_retried,
                               changed=len(changed))
        if plan.new:
            _run(cluster.client(), plan.new, found, keys, shards, charset, extended, settings, result)
    finally:
        cluster.close()
    for name, _ in plan.new:
        batch = _resume.read_batch(shards, name, settings)
        if batch is None:
            raise RuntimeError(f"the files of batch {name} in {shards} are not whole after its task")
        batches.append(batch)

    # Temporary files of tasks lost with their workers (a task run again
    # wrote its files anew).
    _resume.tidy(shards, plan.names())
    _write_atomically(output_dir, MANIFEST_NAME, _resume.manifest_lines(shards, batches, keys))
    result.statuses = _resume.counts(batches)
    result.seconds = time.monotonic() - started
    return result


def _run(
    client: Any, batches: Sequence, found: Sequence[Input], keys: Sequence[Key], shards: str,
    charset: str, extended: bool, settings: str, result: ArchiveResult,
) -> None:
    from distributed import as_completed

    # A task's key names its batch and the folder it writes to: the same batch
    # for another folder is another task.
    folder = hashlib.sha256(os.fsencode(shards)).hexdigest()[:12]
    futures = [
        client.submit(
            convert_batch,
            name,
            [found[p] for p in positions],
            [keys[p] for p in positions],
            shards,
            charset,
            extended,
            settings,
            key=f"sdwfilter-batch-{name}-{folder}",
            pure=False,
            retries=2,
        )
        for name, positions in batches
    ]
    try:
        for future in as_completed(futures):
            future.result()
            result.batches_converted += 1
    except BaseException:
        # A batch that cannot be written (after its retries) ends the run;
        # what is done stays done for the next one.
        client.cancel(futures)
        raise
