# SPDX-License-Identifier: MIT
"""Converting an archive on a Dask cluster.

    from distributed import Client
    from sdwfilter.dask import convert_archive
    result = convert_archive(["/archive"], "/shared/out", Client("tls://scheduler:8786"))

The inputs (files and directories, searched as sdwcat searches them: in name
order, files taken by content) are split into batches of ``batch_size``
inputs; each batch is converted in one task on one of the cluster's
workers, which writes the batch's JSONL shard and its part of the manifest
under ``output_dir/shards/``. Each file is written to a temporary name and
renamed when complete, and is named by the batch (its position and a digest
of its inputs), so a task that runs again, after its worker was lost, leaves
each document exactly once. When every batch is done, ``output_dir/manifest.jsonl``
gets one line per input, in input order, as sdwcat's ``--manifest`` writes
it. A second run with the same inputs and output folder converts only the
batches whose files are missing (resume); shards of batches that are no
longer in the plan (other inputs, another batch size) are removed.

The workers read the inputs and write the output folder by the paths the
client sees: on several machines both must be on a shared file system,
mounted at the same place.
"""

from __future__ import annotations

import hashlib
import json
import os
import tempfile
import time
from dataclasses import dataclass, field
from typing import Any, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from .. import _core
from .._archive_records import convert_entry, entry_of, is_problem

__all__ = ["convert_archive", "ArchiveResult", "DEFAULT_BATCH_SIZE"]

DEFAULT_BATCH_SIZE = 200
SHARDS_FOLDER = "shards"
MANIFEST_NAME = "manifest.jsonl"
_SHARD_SUFFIX = ".jsonl"
_PART_SUFFIX = ".manifest.jsonl"

PathLike = Union[str, bytes, "os.PathLike[Any]"]

# An input: (its name as given or found, its absolute path in the file
# system's bytes, found by searching a directory, why it cannot be taken).
Entry = Tuple[str, bytes, bool, Optional[str]]


@dataclass
class ArchiveResult:
    """What a run did: the counts of the inputs by status (over every batch,
    those of earlier runs included), the batches converted now and those
    found done, and where the manifest is."""

    statuses: Dict[str, int] = field(default_factory=dict)
    batches_converted: int = 0
    batches_done_before: int = 0
    manifest: str = ""
    seconds: float = 0.0

    @property
    def inputs(self) -> int:
        return sum(self.statuses.values())

    @property
    def problems(self) -> int:
        """Inputs that count against the run, as sdwcat counts them: read in
        part, failed or unreadable."""
        return sum(count for status, count in self.statuses.items() if is_problem(status))


@dataclass(frozen=True)
class _Batch:
    index: int
    name: str
    entries: List[Entry]


def _search(directory: bytes, found: List[Entry]) -> None:
    """The files of a directory, recursively, in name order. Symbolic links
    to directories are not followed, so a loop cannot trap the search; links
    to files are taken like files."""
    try:
        names = sorted(os.listdir(directory))
    except OSError as error:
        found.append(entry_of(directory, False, "cannot search directory: " + error.strerror))
        return
    for name in names:
        path = os.path.join(directory, name)
        if os.path.isdir(path) and not os.path.islink(path):
            _search(path, found)
        elif os.path.isfile(path):
            found.append(entry_of(path, True, None))


def walk_inputs(inputs: Iterable[PathLike]) -> List[Entry]:
    """The inputs to convert, as sdwcat finds them: the paths in the order
    given, each directory searched recursively in name order."""
    found: List[Entry] = []
    for given in inputs:
        path = os.fsencode(given)
        if path == b"-":
            raise ValueError("standard input ('-') cannot be converted on a cluster")
        if os.path.isdir(path):
            _search(path, found)
        else:
            found.append(entry_of(path, False, None))
    return found


def _plan(entries: Sequence[Entry], batch_size: int, settings: str) -> List[_Batch]:
    """Batches of consecutive inputs, each named by its position and a digest
    of what it converts, so a name stands for the same output in every run."""
    batches = []
    for index, start in enumerate(range(0, len(entries), batch_size)):
        chunk = list(entries[start : start + batch_size])
        digest = hashlib.sha256(settings.encode())
        for display, path, from_directory, error in chunk:
            digest.update(b"\0%s\0%s\0%d\0%s" % (display.encode("utf-8", "surrogateescape"), path,
                                                  from_directory, (error or "").encode()))
        batches.append(_Batch(index, f"{index:06d}-{digest.hexdigest()[:12]}", chunk))
    return batches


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


def convert_batch(
    name: str, entries: List[Entry], shards: str, charset: str, extended: bool
) -> Dict[str, int]:
    """The task: converts one batch and writes its shard, then its part of the
    manifest (whose presence marks the batch done). Returns the counts of
    its inputs by status."""
    shard_name = name + _SHARD_SUFFIX
    output = os.path.join(SHARDS_FOLDER, shard_name)
    lines: List[str] = []
    records: List[str] = []
    statuses: Dict[str, int] = {}
    for entry in entries:
        line, record, status = convert_entry(entry, charset, extended, output)
        if line is not None:
            lines.append(line)
        records.append(record)
        statuses[status] = statuses.get(status, 0) + 1
    _write_atomically(shards, shard_name, lines)
    _write_atomically(shards, name + _PART_SUFFIX, records)
    return statuses


def _done(shards: str, batch: _Batch) -> bool:
    return os.path.exists(os.path.join(shards, batch.name + _SHARD_SUFFIX)) and os.path.exists(
        os.path.join(shards, batch.name + _PART_SUFFIX)
    )


def _tidy(shards: str, batches: Sequence[_Batch]) -> None:
    """Removes what an earlier run left that this plan does not hold: files
    of batches no longer planned and temporary files of lost tasks."""
    wanted = set()
    for batch in batches:
        wanted.add(batch.name + _SHARD_SUFFIX)
        wanted.add(batch.name + _PART_SUFFIX)
    for name in os.listdir(shards):
        ours = name.endswith(_SHARD_SUFFIX) or (name.startswith(".") and name.endswith(".tmp"))
        if ours and name not in wanted:
            os.unlink(os.path.join(shards, name))


def _counts_of_part(shards: str, batch: _Batch) -> Dict[str, int]:
    statuses: Dict[str, int] = {}
    with open(os.path.join(shards, batch.name + _PART_SUFFIX), encoding="utf-8") as part:
        for line in part:
            status = json.loads(line)["status"]
            statuses[status] = statuses.get(status, 0) + 1
    return statuses


def _add(total: Dict[str, int], counts: Dict[str, int]) -> None:
    for status, count in counts.items():
        total[status] = total.get(status, 0) + count


def _manifest_lines(shards: str, batches: Sequence[_Batch]) -> Iterator[str]:
    for batch in batches:
        with open(
            os.path.join(shards, batch.name + _PART_SUFFIX), encoding="utf-8", errors="surrogateescape"
        ) as part:
            yield from part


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
) -> ArchiveResult:
    """Converts the inputs on the cluster of ``client`` (by default the client
    in use, or else a local cluster of worker processes started for the run)
    into JSONL shards and a manifest under ``output_dir``; see the module's
    description. Raises the task's exception when a batch cannot be written."""
    if batch_size < 1:
        raise ValueError("batch_size must be at least 1")
    started = time.monotonic()
    _core.check_charset(charset)
    if isinstance(inputs, (str, bytes, os.PathLike)):
        inputs = [inputs]
    entries = walk_inputs(inputs)
    batches = _plan(entries, batch_size, f"{charset}\0{int(extended)}")
    output_dir = os.path.abspath(os.fsdecode(output_dir))
    shards = os.path.join(output_dir, SHARDS_FOLDER)
    os.makedirs(shards, exist_ok=True)
    _tidy(shards, batches)

    result = ArchiveResult(manifest=os.path.join(output_dir, MANIFEST_NAME))
    missing = []
    for batch in batches:
        if _done(shards, batch):
            result.batches_done_before += 1
            _add(result.statuses, _counts_of_part(shards, batch))
        else:
            missing.append(batch)

    if missing:
        own = None
        if client is None:
            client = _default_client()
        if client is None:
            from .cluster import local_client

            own = local_client()
            client = own
        try:
            _run(client, missing, shards, charset, extended, result)
        finally:
            if own is not None:
                own.close_cluster()

    # Temporary files of tasks lost with their workers (a task run again
    # wrote its files anew).
    _tidy(shards, batches)
    _write_atomically(output_dir, MANIFEST_NAME, _manifest_lines(shards, batches))
    result.seconds = time.monotonic() - started
    return result


def _run(
    client: Any, batches: Sequence[_Batch], shards: str, charset: str, extended: bool,
    result: ArchiveResult,
) -> None:
    from distributed import as_completed

    # A task's key names its batch and the folder it writes to: the same batch
    # for another folder is another task.
    folder = hashlib.sha256(os.fsencode(shards)).hexdigest()[:12]
    futures = [
        client.submit(
            convert_batch,
            batch.name,
            batch.entries,
            shards,
            charset,
            extended,
            key=f"sdwfilter-batch-{batch.name}-{folder}",
            pure=False,
            retries=2,
        )
        for batch in batches
    ]
    try:
        for future in as_completed(futures):
            _add(result.statuses, future.result())
            result.batches_converted += 1
    except BaseException:
        # A batch that cannot be written (after its retries) ends the run;
        # what is done stays done for the next one.
        client.cancel(futures)
        raise
