# SPDX-License-Identifier: MIT
"""Converting an archive on a Dask cluster.

    from distributed import Client
    from sdwfilter.dask import convert_archive, read_metadata

    if __name__ == "__main__":  # Dask's worker processes import the script again
        with Client("tls://scheduler:8786", security=...) as client:
            result = convert_archive(["/archive"], "/shared/out", client)
            frame = read_metadata("/shared/out")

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

``convert_archive(..., wait=False)`` returns a ``distributed.Future`` of the
run's result instead, to combine with other work. ``read_shards`` and
``read_metadata`` read a finished run's shards as a ``dask.bag`` of the JSON
lines and a ``dask.dataframe`` of one row per line.
"""

from __future__ import annotations

import hashlib
import json
import os
import tempfile
import time
from dataclasses import dataclass, field
from typing import (TYPE_CHECKING, Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple,
                    Union)

from .. import _core
from .._archive_records import is_problem
from . import _resume
from ._probe import ClusterNotShared, check_workers
from ._readers import read_metadata, read_shards
from ._resume import INDEX_SUFFIX, PART_SUFFIX, SHARD_SUFFIX, Key
from ._walk import UNREADABLE, Input, as_found_now, walk_inputs

if TYPE_CHECKING:
    from distributed import Future

__all__ = ["convert_archive", "read_shards", "read_metadata", "ArchiveResult", "ClusterNotShared",
           "DEFAULT_BATCH_SIZE"]

DEFAULT_BATCH_SIZE = 200
# The longest one document may take, in seconds, before it fails alone.
DEFAULT_TIMEOUT = 60
# What the host library's batch takes: an input to convert, one settled.
_FOUND = 1
_SETTLED = 2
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
        """Inputs that count against the run, as sdwcat counts them: read in
        part, failed or unreadable."""
        return sum(count for status, count in self.statuses.items() if is_problem(status))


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


def _entry(item: Input) -> Tuple[int, bytes, bytes, bool, Optional[str], Optional[str]]:
    """The input as the host library's batch takes it: a file to convert, or
    one the search already settled (not a regular file, a directory that
    cannot be searched), whose lines the library writes as sdwcat does: a
    named input that failed has its failure object in the shard too, the
    others their manifest line alone."""
    name = os.fsencode(item.display)
    if item.status is not None:
        return (_SETTLED, name, item.path, item.from_directory, item.status, item.reason)
    if item.error is not None:
        return (_SETTLED, name, item.path, item.from_directory, UNREADABLE, item.error)
    return (_FOUND, name, item.path, item.from_directory, None, None)


def convert_batch(
    name: str, inputs: List[Input], keys: List[Key], shards: str, charset: str, extended: bool,
    settings: str, timeout: int = DEFAULT_TIMEOUT,
) -> Dict[str, int]:
    """The task: converts one batch and writes its shard, its part of the
    manifest, then its index (whose presence marks the batch done). Returns
    the counts of its inputs by status.

    The batch is converted by the host library's batch engine in a worker
    process of its own, forked by the library, with the interpreter lock
    released: a document that crashes or hangs (past ``timeout`` seconds)
    fails alone, and the task does no Python work per document."""
    shard_name = name + SHARD_SUFFIX
    output = os.path.join(SHARDS_FOLDER, shard_name)
    entries = [_entry(item) for item in map(as_found_now, inputs)]
    lines, records, statuses, has_line, digests = _core.convert_shard(
        entries, os.fsencode(output), charset, extended, 1, timeout, 0)
    _write_atomically(shards, shard_name, [lines.decode("utf-8", "surrogateescape")])
    _write_atomically(shards, name + PART_SUFFIX, [records])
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
    """The client to run on: the one given; else one of a cluster start makes
    when first needed; else the one in use, or one of a local cluster started
    when first needed. Its workers are probed before first use."""

    def __init__(self, client: Any, shards: str, probed: List[bytes],
                 start: Optional[Callable[[], Any]] = None) -> None:
        if client is None and start is None:
            client = _default_client()
        self._client = client
        self._own: Any = None
        self._shards = shards
        self._probed = probed
        self._start = start
        self._checked = False

    def started(self) -> bool:
        """Whether there is a cluster to run on without starting one."""
        return self._client is not None

    def client(self) -> Any:
        if self._client is None:
            if self._start is None:
                from .cluster import local_client

                self._start = local_client
            self._own = self._client = self._start()
        if not self._checked:
            check_workers(self._client, self._shards, self._probed)
            self._checked = True
        return self._client

    def close(self) -> None:
        if self._own is not None:
            self._own.close_cluster()


def _changed(cluster: _Cluster, finished: Sequence[_resume.Batch], wanted: set) -> List[Key]:
    """The inputs of earlier batches, still wanted, whose content differs
    from the digest taken when they were converted: read on the workers of
    a running cluster, or here, in threads, where the cluster would be a
    local one (the same disks), so no cluster is started to find that
    nothing changed."""
    held = [[(key, digest) for key, digest in zip(batch.keys, batch.digests)
             if key in wanted and digest is not None] for batch in finished]
    held = [pairs for pairs in held if pairs]
    if cluster.started():
        client = cluster.client()
        futures = client.map(_resume.changed_inputs, held, pure=False)
        return [key for keys in client.gather(futures) for key in keys]
    from concurrent.futures import ThreadPoolExecutor

    with ThreadPoolExecutor(max_workers=min(32, os.cpu_count() or 1)) as pool:
        return [key for keys in pool.map(_resume.changed_inputs, held) for key in keys]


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
    wait: bool = True,
    timeout: int = DEFAULT_TIMEOUT,
) -> Union[ArchiveResult, "Future"]:
    """Converts the inputs on the cluster of ``client`` (by default the client
    in use, or else a local cluster of worker processes started for the run,
    only when something is left to convert) into JSONL shards and a manifest
    under ``output_dir``; see the module's description. ``retry_failed``
    converts again the inputs that failed or were unreadable in earlier runs;
    ``check_digests`` reads the inputs earlier runs converted again (on the
    workers, or here when no cluster runs yet) and converts those whose
    SHA-256 changed, even with the same size and modification time.
    ``timeout`` bounds each document in seconds: one that takes longer, or
    crashes its converter, fails alone and the batch goes on.

    Returns the ArchiveResult once the manifest is written; with
    ``wait=False`` (a client given or in use), returns at once a
    ``distributed.Future`` whose result is that ArchiveResult: its task
    writes the manifest when every batch's task is done, and fails with the
    first batch's exception. Raises ClusterNotShared, before converting, when
    a worker does not see the client's inputs or output folder, and the
    task's exception when a batch cannot be written."""
    return _convert_archive(inputs, output_dir, client, None, batch_size=batch_size,
                            charset=charset, extended=extended, retry_failed=retry_failed,
                            check_digests=check_digests, wait=wait, timeout=timeout)


def _convert_archive(
    inputs: Union[PathLike, Iterable[PathLike]],
    output_dir: PathLike,
    client: Any,
    start: Optional[Callable[[], Any]],
    *,
    batch_size: int,
    charset: str,
    extended: bool,
    retry_failed: bool,
    check_digests: bool,
    wait: bool = True,
    timeout: int = DEFAULT_TIMEOUT,
) -> Any:
    """convert_archive; start makes the client of a cluster started for the
    run (with close_cluster()) when there is none and something is left to
    do (by default local_client())."""
    if batch_size < 1:
        raise ValueError("batch_size must be at least 1")
    if not isinstance(timeout, int) or isinstance(timeout, bool) or timeout < 1:
        raise ValueError("timeout must be a whole number of seconds, 1 or more")
    started = time.monotonic()
    started_at = time.time()
    _core.check_charset(charset)
    if isinstance(inputs, (str, bytes, os.PathLike)):
        inputs = [inputs]
    inputs = list(inputs)
    if not wait and client is None and _default_client() is None:
        raise ValueError("wait=False needs a client: give one, or make one first "
                         "(distributed.Client())")
    found = walk_inputs(inputs)
    keys = _resume.keys_of(found)
    settings = f"{charset}\0{int(extended)}"
    output_dir = os.path.abspath(os.fsdecode(output_dir))
    shards = os.path.join(output_dir, SHARDS_FOLDER)
    os.makedirs(shards, exist_ok=True)

    # What is left to convert is decided before any cluster is started: a
    # run with nothing left starts none.
    finished = _resume.finished_batches(shards, settings)
    cluster = _Cluster(client, shards, _probed(inputs, found, batch_size), start)
    try:
        changed: List[Key] = []
        if check_digests and finished:
            changed = _changed(cluster, finished, set(keys))
        plan = _resume.plan(keys, finished, batch_size, settings, retry_failed, changed)
        _resume.tidy(shards, plan.names())
        batches = list(plan.kept)
        for batch, positions in plan.trimmed:
            batches.append(_resume.write_trimmed(shards, settings, batch, positions, _write_atomically))
        result = ArchiveResult(manifest=os.path.join(output_dir, MANIFEST_NAME),
                               batches_done_before=len(batches), not_retried=plan.not_retried,
                               changed=len(changed))
        run = _Finish(output_dir, shards, settings, plan.names(), [name for name, _ in plan.new],
                      batches, keys, result)
        if not wait:
            on = cluster.client()
            futures = _submit(on, plan.new, found, keys, shards, charset, extended, settings,
                              timeout)
            return on.submit(_finish_later, run, started_at, futures,
                             key=f"sdwfilter-manifest-{_folder_key(shards)}-{time.time_ns()}",
                             pure=False)
        summaries: List[Dict[str, int]] = []
        if plan.new:
            summaries = _run(cluster.client(), plan.new, found, keys, shards, charset, extended,
                             settings, timeout)
    finally:
        cluster.close()
    result = run.finish(summaries)
    result.seconds = time.monotonic() - started
    return result


@dataclass
class _Finish:
    """What is left to do once every batch's task is done: check the new
    batches' files, tidy, write the manifest, count."""

    output_dir: str
    shards: str
    settings: str
    names: List[str]
    new: List[str]
    batches: List[_resume.Batch]
    keys: List[Key]
    result: ArchiveResult

    def finish(self, summaries: Sequence[Dict[str, int]]) -> ArchiveResult:
        batches = list(self.batches)
        for name in self.new:
            batch = _resume.read_batch(self.shards, name, self.settings)
            if batch is None:
                raise RuntimeError(
                    f"the files of batch {name} in {self.shards} are not whole after its task")
            batches.append(batch)
        # Temporary files of tasks lost with their workers (a task run again
        # wrote its files anew).
        _resume.tidy(self.shards, self.names)
        _write_atomically(self.output_dir, MANIFEST_NAME,
                          _resume.manifest_lines(self.shards, batches, self.keys))
        result = self.result
        result.batches_converted = len(summaries)
        result.statuses = _resume.counts(batches)
        return result


def _finish_later(run: _Finish, started_at: float, summaries: Sequence[Dict[str, int]]) -> ArchiveResult:
    """The task that ends a run of convert_archive(wait=False), on a worker
    once the batches' tasks (its dependencies) are done."""
    result = run.finish(summaries)
    result.seconds = time.time() - started_at
    return result


def _folder_key(shards: str) -> str:
    return hashlib.sha256(os.fsencode(shards)).hexdigest()[:12]


def _submit(
    client: Any, batches: Sequence, found: Sequence[Input], keys: Sequence[Key], shards: str,
    charset: str, extended: bool, settings: str, timeout: int = DEFAULT_TIMEOUT,
) -> List[Any]:
    """The batches' tasks. A task's key names its batch and the folder it
    writes to: the same batch for another folder is another task."""
    folder = _folder_key(shards)
    return [
        client.submit(
            convert_batch,
            name,
            [found[p] for p in positions],
            [keys[p] for p in positions],
            shards,
            charset,
            extended,
            settings,
            timeout,
            key=f"sdwfilter-batch-{name}-{folder}",
            pure=False,
            retries=2,
        )
        for name, positions in batches
    ]


def _run(
    client: Any, batches: Sequence, found: Sequence[Input], keys: Sequence[Key], shards: str,
    charset: str, extended: bool, settings: str, timeout: int = DEFAULT_TIMEOUT,
) -> List[Dict[str, int]]:
    """Runs the batches' tasks; their summaries, in the order they ended."""
    from distributed import as_completed

    futures = _submit(client, batches, found, keys, shards, charset, extended, settings, timeout)
    summaries = []
    try:
        # The client's loop: the client need not be the default one.
        for future in as_completed(futures, loop=client.loop):
            summaries.append(future.result())
    except BaseException:
        # A batch that cannot be written (after its retries) ends the run;
        # what is done stays done for the next one.
        client.cancel(futures)
        raise
    return summaries
