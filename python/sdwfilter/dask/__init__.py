# SPDX-License-Identifier: MIT
"""Converting an archive on a Dask cluster.

    from distributed import Client
    from sdwfilter.dask import convert_archive, read_metadata

    if __name__ == "__main__":  # Dask's worker processes import the script again
        with Client("tls://scheduler:8786", security=...) as client:
            result = convert_archive(["/archive"], "/shared/out", client)
            frame = read_metadata("/shared/out")

The inputs (files and directories, searched by sdwcat's own walk,
sdwfilter.walk: in name order, files taken by content) are split into
batches of consecutive inputs (``batch_size`` of them, or sizes chosen from
the number of inputs and of workers so that the workers end together), each
handed out as soon as the walk has found it; each batch is converted in one task on one of the cluster's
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
import threading
import time
from contextlib import ExitStack, contextmanager
from dataclasses import dataclass, field
from typing import (TYPE_CHECKING, Any, BinaryIO, Callable, Dict, Iterable, Iterator, List,
                    Optional, Sequence, Tuple, Union)

from .. import _core
from .._archive_records import is_problem
from . import _converter, _resume
from ._probe import ClusterNotShared, check_workers
from ._readers import read_metadata, read_shards
from ._resume import INDEX_SUFFIX, PART_SUFFIX, SHARD_SUFFIX, Key
from ._walk import UNREADABLE, Input, as_found_now, found_with_identities, input_of

if TYPE_CHECKING:
    from distributed import Future

__all__ = ["convert_archive", "read_shards", "read_metadata", "ArchiveResult", "ClusterNotShared",
           "DEFAULT_BATCH_SIZE"]

# The most inputs a batch holds when the sizes are chosen from the number of
# inputs and of workers (batch_size not given). Each task costs some tens of
# milliseconds beyond its documents' own time (the engine's worker process
# it forks, its files flushed to the disk, the scheduler's round trips): at
# 500 inputs that is a tenth of a task.
DEFAULT_BATCH_SIZE = 500
# The longest one document may take, in seconds, before it fails alone.
DEFAULT_TIMEOUT = 60
# What the host library's batch takes: an input to convert, one settled.
_FOUND = 1
_SETTLED = 2
SHARDS_FOLDER = "shards"
MANIFEST_NAME = "manifest.jsonl"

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


@contextmanager
def _atomic_file(folder: str, name: str, sync_folder: bool = True) -> Iterator[BinaryIO]:
    """A new file of that name in the folder, written in the block: under a
    temporary name, flushed to the disk and renamed when the block ends, or
    removed when it raises, so the name holds the whole file or nothing;
    with sync_folder, the rename is on the disk too."""
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=f".{name}.", suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as file:
            yield file
            file.flush()
            os.fsync(file.fileno())
        os.replace(temporary, os.path.join(folder, name))
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    if sync_folder:
        _sync_folder(folder)


def _write_atomically(folder: str, name: str, chunks: Iterable[Union[str, bytes]],
                      sync_folder: bool = True) -> int:
    """Writes the chunks as the file of that name in the folder, as
    _atomic_file does. Chunks of text are written in UTF-8 (a name's bytes
    that are not, as they are). Returns the file's size."""
    size = 0
    with _atomic_file(folder, name, sync_folder) as file:
        for chunk in chunks:
            if isinstance(chunk, str):
                chunk = chunk.encode("utf-8", "surrogateescape")
            file.write(chunk)
            size += len(chunk)
    return size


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


@dataclass
class _Work:
    """A batch's task's inputs, in one object: the scheduler does not look
    inside it (it looks through every list and tuple an argument holds for
    futures). The inputs go as their keys alone (an input is made again
    from its identity), which halves what is pickled on each of the task's
    hops (client, scheduler, Dask worker, converter)."""

    name: str
    keys: List[Key]


@dataclass
class _Done:
    """What a batch's task wrote: its counts by status, each input's status,
    whether it has a line in the shard and its SHA-256 (the client has the
    batch's keys, so they do not travel back), and the sizes of its three
    files (shard, manifest part, index), which the client checks instead of
    reading them again."""

    name: str
    counts: Dict[str, int]
    statuses: List[str]
    has_line: List[bool]
    digests: List[Optional[str]]
    sizes: Tuple[int, int, int]

    def batch(self, keys: List[Key]) -> _resume.Batch:
        """The batch's index as a later run reads it back, given its keys."""
        return _resume.Batch(self.name, keys, self.statuses, self.has_line, self.digests)


def _convert_batch(
    name: str, inputs: List[Input], keys: List[Key], shards: str, charset: str, extended: bool,
    settings: str, timeout: int = DEFAULT_TIMEOUT,
) -> _Done:
    shard_name = name + SHARD_SUFFIX
    output = os.path.join(SHARDS_FOLDER, shard_name)
    entries = [_entry(item) for item in map(as_found_now, inputs)]
    # The engine writes the shard and its manifest lines into their files as
    # the results come, so no batch's lines are held whole. The folder is
    # synced once, after the index: a batch whose index outlived its other
    # files on a crash is not whole, and is converted again. The engine's
    # worker process is kept in this converter from one batch to the next.
    with _atomic_file(shards, shard_name, sync_folder=False) as lines, \
            _atomic_file(shards, name + PART_SUFFIX, sync_folder=False) as records:
        lines_size, records_size, statuses, has_line, digests = _core.convert_shard(
            entries, os.fsencode(output), charset, extended, 1, timeout, 0, lines.fileno(),
            records.fileno(), keep_workers=True)
    sizes = (lines_size, records_size,
             _write_atomically(shards, name + INDEX_SUFFIX,
                               _resume.index_lines(settings, keys, statuses, has_line, digests)))
    counts: Dict[str, int] = {}
    for status in statuses:
        counts[status] = counts.get(status, 0) + 1
    return _Done(name, counts, list(statuses), list(has_line), list(digests), sizes)


def _convert_work(name: str, keys: List[Key], shards: str, charset: str, extended: bool,
                  settings: str, timeout: int) -> _Done:
    """_convert_batch of the inputs the keys name."""
    return _convert_batch(name, [input_of(key) for key in keys], keys, shards, charset, extended,
                          settings, timeout)


def convert_batch(
    name: str, inputs: List[Input], keys: List[Key], shards: str, charset: str, extended: bool,
    settings: str, timeout: int = DEFAULT_TIMEOUT,
) -> Dict[str, int]:
    """A batch's task: converts one batch and writes its shard, its part of
    the manifest, then its index (whose presence marks the batch done).
    Returns the counts of its inputs by status.

    The batch is converted by the host library's batch engine in a worker
    process of its own, forked by the library, with the interpreter lock
    released: a document that crashes or hangs (past ``timeout`` seconds)
    fails alone, and the task does no Python work per document. (The
    cluster's tasks run this in their Dask worker's kept converter process,
    sdwfilter.dask._converter.)"""
    return _convert_batch(name, inputs, keys, shards, charset, extended, settings, timeout).counts


# Whether a batch's task runs in its Dask worker's kept converter process
# (sdwfilter.dask._converter) rather than in the Dask worker itself.
KEEP_CONVERTER = True


def _batch_task(work: _Work, shards: str, charset: str, extended: bool, settings: str,
                timeout: int) -> _Done:
    if KEEP_CONVERTER:
        return _converter.run(_convert_work, work.name, work.keys, shards, charset, extended,
                              settings, timeout)
    return _convert_work(work.name, work.keys, shards, charset, extended, settings, timeout)


def _probed(given: Sequence[PathLike], candidates: Iterable[Input]) -> List[bytes]:
    """What each worker must see: the named inputs and a file found (of the
    first batch: an empty folder mounted over the archive hides the files
    only)."""
    paths = [os.path.abspath(os.fsencode(path)) for path in given]
    for item in candidates:
        if item.status is None and item.error is None:
            return paths + [item.path]
    return paths


class _Probe:
    """The workers' probe (check_workers), run on a thread of its own so that
    the walk goes on while the workers answer; wait() gives its outcome."""

    def __init__(self, client: Any, shards: str, inputs: List[bytes]) -> None:
        self._error: Optional[BaseException] = None
        self._thread = threading.Thread(target=self._run, args=(client, shards, inputs),
                                        name="sdwfilter-probe", daemon=True)
        self._thread.start()

    def _run(self, client: Any, shards: str, inputs: List[bytes]) -> None:
        try:
            check_workers(client, shards, inputs)
        except BaseException as error:  # raised by wait(), in the caller's thread
            self._error = error

    def wait(self) -> None:
        """Returns once the probe has passed; raises what it raised."""
        self._thread.join()
        if self._error is not None:
            raise self._error


class _Cluster:
    """The client to run on: the one given; else one of a cluster start makes
    when first needed; else the one in use, or one of a local cluster started
    when first needed. Its workers are probed when it is first asked for,
    while the caller goes on; checked() waits for the probe, and is what
    anything that runs on the workers asks for."""

    def __init__(self, client: Any, shards: str, probed: Callable[[], List[bytes]],
                 start: Optional[Callable[[], Any]] = None) -> None:
        if client is None and start is None:
            client = _default_client()
        self._client = client
        self._own: Any = None
        self._shards = shards
        self._probed = probed
        self._start = start
        self._probe: Optional[_Probe] = None

    def started(self) -> bool:
        """Whether there is a cluster to run on without starting one."""
        return self._client is not None

    def client(self) -> Any:
        """The client, its workers' probe started (not awaited)."""
        if self._client is None:
            if self._start is None:
                from .cluster import local_client

                self._start = local_client
            self._own = self._client = self._start()
        if self._probe is None:
            self._probe = _Probe(self._client, self._shards, self._probed())
        return self._client

    def checked(self) -> Any:
        """The client, once its workers passed the probe (ClusterNotShared
        when they did not)."""
        client = self.client()
        assert self._probe is not None
        self._probe.wait()
        return client

    def close(self) -> None:
        # A probe still under way (the run failed or was interrupted first)
        # is not waited for: it ends with its client, and the next run's
        # tidying removes what it left.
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
        client = cluster.checked()
        futures = client.map(_resume.changed_inputs, held, pure=False)
        return [key for keys in client.gather(futures) for key in keys]
    from concurrent.futures import ThreadPoolExecutor

    with ThreadPoolExecutor(max_workers=min(32, os.cpu_count() or 1)) as pool:
        return [key for keys in pool.map(_resume.changed_inputs, held) for key in keys]


def _worker_threads(client: Any) -> int:
    """How many tasks the client's workers run at once (once one has joined:
    tasks would wait for it)."""
    client.wait_for_workers(1)
    return sum(client.nthreads().values())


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
    batch_size: Optional[int] = None,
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
    under ``output_dir``; see the module's description. ``batch_size`` is the
    number of inputs of each new batch; by default the sizes are chosen from
    the number of inputs and of the cluster's workers (at most
    DEFAULT_BATCH_SIZE), so that the workers end together. ``retry_failed``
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
    batch_size: Optional[int],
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
    if batch_size is not None and batch_size < 1:
        raise ValueError("batch_size must be at least 1")
    if not isinstance(timeout, int) or isinstance(timeout, bool) or timeout < 1:
        raise ValueError("timeout must be a whole number of seconds, 1 or more")
    started = time.monotonic()
    started_at = time.time()
    _core.check_charset(charset)
    if isinstance(inputs, (str, bytes, os.PathLike)):
        inputs = [inputs]
    inputs = list(inputs)
    if any(os.fsencode(path) == b"-" for path in inputs):
        raise ValueError("standard input ('-') cannot be converted on a cluster")
    if not wait and client is None and _default_client() is None:
        raise ValueError("wait=False needs a client: give one, or make one first "
                         "(distributed.Client())")
    settings = f"{charset}\0{int(extended)}"
    output_dir = os.path.abspath(os.fsdecode(output_dir))
    shards = os.path.join(output_dir, SHARDS_FOLDER)
    os.makedirs(shards, exist_ok=True)
    # What this run writes is never read back as its input.
    walked: Iterable[Tuple[Input, Tuple[Any, ...]]] = found_with_identities(
        inputs, exclude=[(output_dir, "the output directory of this run")])

    # What is left to convert is decided before any cluster is started: a
    # run with nothing left starts none. The batches' tasks are handed out
    # as the walk finds their inputs.
    finished = _resume.finished_batches(shards, settings)
    found: List[Input] = []
    new: List[Tuple[str, List[int]]] = []
    cluster = _Cluster(client, shards, lambda: _probed(
        inputs, (found[p] for p in new[0][1]) if new else (found or walked_first)), start)
    walked_first: List[Input] = []
    futures: List[Any] = []
    streamed: Optional[_StreamedManifest] = None
    try:
        changed: List[Key] = []
        if check_digests and finished:
            walked = list(walked)
            walked_first = [item for item, _ in walked]
            changed = _changed(cluster, finished, set(_resume.keys_of(walked_first)))
        batches = _resume.NewBatches(
            finished, batch_size or DEFAULT_BATCH_SIZE, settings, retry_failed, changed,
            None if batch_size else lambda: _worker_threads(cluster.client()))

        def hand_out(made: List[Tuple[str, List[int]]]) -> None:
            if made:
                new.extend(made)
                futures.extend(_submit(cluster.checked(), made, batches.keys, shards, charset,
                                       extended, settings, timeout))

        early_probe = not finished and cluster.started()
        for item, identity in walked:
            found.append(item)
            if early_probe and item.status is None and item.error is None:
                # Everything will be converted: the probe of a running
                # cluster starts with the first file found, not a batch later.
                early_probe = False
                cluster.client()
            hand_out(batches.add(identity))
        hand_out(batches.close())
        keys = batches.keys
        plan = _resume.earlier_batches(keys, finished, retry_failed, changed)
        plan.new = new
        # Tasks are running: their temporary files stay.
        _resume.tidy(shards, plan.names(), temporaries=False)
        done_before = list(plan.kept)
        for batch, positions in plan.trimmed:
            done_before.append(_resume.write_trimmed(shards, settings, batch, positions,
                                                     _write_atomically))
        result = ArchiveResult(manifest=os.path.join(output_dir, MANIFEST_NAME),
                               batches_done_before=len(done_before),
                               not_retried=plan.not_retried, changed=len(changed))
        run = _Finish(output_dir, shards, settings, plan.names(), dict(new), done_before, keys,
                      result)
        if not wait:
            on = cluster.checked()
            return on.submit(_finish_later, run, started_at, futures,
                             key=f"sdwfilter-manifest-{_folder_key(shards)}-{time.time_ns()}",
                             pure=False)
        if not done_before and futures:
            streamed = _StreamedManifest.of(output_dir, shards, new, len(keys))
        summaries = _gather(cluster.checked(), futures,
                            streamed.take if streamed is not None else None) if futures else []
    except BaseException:
        # What is done stays done for the next run.
        if streamed is not None:
            streamed.abandon()
        if futures:
            cluster.client().cancel(futures)
        raise
    finally:
        cluster.close()
    result = run.finish(summaries, streamed)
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
    new: Dict[str, List[int]]  # the new batches, with their inputs' places in the run
    batches: List[_resume.Batch]
    keys: List[Key]
    result: ArchiveResult

    def finish(self, summaries: Sequence[_Done],
               streamed: Optional["_StreamedManifest"] = None) -> ArchiveResult:
        """Checks, tidies, writes the manifest (or ends the one streamed) and
        counts."""
        try:
            return self._finish(summaries, streamed)
        except BaseException:
            if streamed is not None:
                streamed.abandon()
            raise

    def _finish(self, summaries: Sequence[_Done],
                streamed: Optional["_StreamedManifest"]) -> ArchiveResult:
        batches = list(self.batches)
        done = {summary.name: summary for summary in summaries}
        for name, positions in self.new.items():
            summary = done.get(name)
            if summary is None or not _whole(self.shards, name, summary.sizes):
                raise RuntimeError(
                    f"the files of batch {name} in {self.shards} are not whole after its task")
            batches.append(summary.batch([self.keys[p] for p in positions]))
        # Temporary files of tasks lost with their workers (a task run again
        # wrote its files anew).
        _resume.tidy(self.shards, self.names)
        if streamed is not None:
            streamed.finish()
        else:
            _write_atomically(self.output_dir, MANIFEST_NAME,
                              _resume.manifest_lines(self.shards, batches, self.keys, self.new))
        result = self.result
        result.batches_converted = len(summaries)
        result.statuses = _resume.counts(batches)
        return result


class _StreamedManifest:
    """manifest.jsonl of a run whose new batches hold every input, in order
    (no earlier batch holds any): each batch's manifest part is appended
    once it and every batch before it are done, while the other tasks run,
    so the run's end has the last parts to append and the file to flush
    only. Written under a temporary name, renamed by finish()."""

    def __init__(self, output_dir: str, shards: str, order: List[str]) -> None:
        self._shards = shards
        self._order = order
        self._next = 0
        self._ready: set = set()
        # The file as _atomic_file writes it, its block left open until
        # finish() or abandon().
        self._block = ExitStack()
        self._file: Optional[BinaryIO] = self._block.enter_context(
            _atomic_file(output_dir, MANIFEST_NAME))

    @classmethod
    def of(cls, output_dir: str, shards: str, new: Sequence[Tuple[str, List[int]]],
           inputs: int) -> Optional["_StreamedManifest"]:
        """The streamed manifest of the run, or None when its new batches do
        not hold its inputs in order (then it is put together at the end)."""
        expected = 0
        for _, positions in new:
            for position in positions:
                if position != expected:
                    return None
                expected += 1
        if expected != inputs:
            return None
        return cls(output_dir, shards, [name for name, _ in new])

    def take(self, done: "_Done") -> None:
        """A batch's task is done: appends the parts now in order. A batch
        whose files are not whole is never appended (the run's end says so)."""
        if not _whole(self._shards, done.name, done.sizes):
            return
        self._ready.add(done.name)
        assert self._file is not None
        while self._next < len(self._order) and self._order[self._next] in self._ready:
            with open(os.path.join(self._shards, self._order[self._next] + PART_SUFFIX),
                      "rb") as part:
                self._file.write(part.read())
            self._next += 1

    def finish(self) -> None:
        """Flushes the file to the disk and gives it its name."""
        assert self._file is not None
        if self._next != len(self._order):
            raise RuntimeError("the manifest misses the parts of batches not done")
        self._file = None
        self._block.close()

    def abandon(self) -> None:
        """Removes the temporary file (nothing once finished)."""
        if self._file is None:
            return
        self._file = None
        abandoned = RuntimeError("the manifest abandoned")
        self._block.__exit__(type(abandoned), abandoned, None)


def _whole(shards: str, name: str, sizes: Tuple[int, int, int]) -> bool:
    """The batch's three files are there with the sizes its task wrote."""
    try:
        return tuple(os.stat(os.path.join(shards, name + suffix)).st_size
                     for suffix in (SHARD_SUFFIX, PART_SUFFIX, INDEX_SUFFIX)) == tuple(sizes)
    except OSError:
        return False


def _finish_later(run: _Finish, started_at: float, summaries: Sequence[_Done]) -> ArchiveResult:
    """The task that ends a run of convert_archive(wait=False), on a worker
    once the batches' tasks (its dependencies) are done."""
    result = run.finish(summaries)
    result.seconds = time.time() - started_at
    return result


def _folder_key(shards: str) -> str:
    return hashlib.sha256(os.fsencode(shards)).hexdigest()[:12]


def _submit(
    client: Any, made: Sequence[Tuple[str, List[int]]], keys: Sequence[Key], shards: str,
    charset: str, extended: bool, settings: str, timeout: int = DEFAULT_TIMEOUT,
) -> List[Any]:
    """The batches' tasks, handed to the scheduler in one message (each
    submission costs the client about 2 ms whatever it holds, so the first
    batch of each worker and the last ones go together). A task's key names
    its batch and the folder it writes to: the same batch for another folder
    is another task."""
    folder = _folder_key(shards)
    works = [_Work(name, [keys[p] for p in positions]) for name, positions in made]
    count = len(works)
    return client.map(_batch_task, works, [shards] * count, [charset] * count,
                      [extended] * count, [settings] * count, [timeout] * count,
                      key=[f"sdwfilter-batch-{work.name}-{folder}" for work in works],
                      pure=False, retries=2)


def _gather(client: Any, futures: Sequence[Any],
            each: Optional[Callable[[_Done], None]] = None) -> List[_Done]:
    """The batches' results, in the order their tasks ended, each handed to
    each as it comes; the first failure (after its retries) ends the run."""
    from distributed import as_completed

    done = []
    # The client's loop: the client need not be the default one.
    for future in as_completed(futures, loop=client.loop):
        done.append(future.result())
        if each is not None:
            each(done[-1])
    return done
