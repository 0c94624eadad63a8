# SPDX-License-Identifier: MIT
"""Which inputs an archive run converts, and in which batches, given what
earlier runs left in the shards folder.

Each batch's task writes three files: ``NAME.jsonl`` (its JSONL lines),
``NAME.manifest.jsonl`` (its manifest lines, one per input, in its order)
and, last, ``NAME.index``, the batch's index (JSON lines, named so that no reader of ``*.jsonl``
takes it for a shard): a first line
``{"sdwfilterBatch": 1, "settings": ...}`` and then, per input, its identity
(name, path, how it was found, the size and modification time the search
saw), its status and whether it has a line in the shard. A batch without a
complete index was not finished and is converted again.

A run keeps an earlier batch only for the inputs it still has with the same
identity, each once: a batch whose inputs all still hold is kept as it is; one
that holds some that changed, went away, are held by another batch, or are
to be retried, is trimmed to the others (its files rewritten without them,
no conversion). The inputs that no batch holds are converted in new batches
of consecutive inputs, named by a digest of what they hold, so a new input
costs its own batch and never moves the others.
"""

from __future__ import annotations

import hashlib
import json
import os
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple

from ._walk import Input

SHARD_SUFFIX = ".jsonl"
PART_SUFFIX = ".manifest.jsonl"
INDEX_SUFFIX = ".index"
INDEX_VERSION = 1

# An input's identity and how many inputs with the same identity came
# before it (the same file named twice is two inputs).
Key = Tuple[Tuple[Any, ...], int]

RETRIED = ("failed", "unreadable")


def keys_of(inputs: Sequence[Input]) -> List[Key]:
    seen: Dict[Tuple[Any, ...], int] = {}
    keys = []
    for item in inputs:
        identity = item.identity()
        keys.append((identity, seen.get(identity, 0)))
        seen[identity] = seen.get(identity, 0) + 1
    return keys


def batch_name(first: int, settings: str, keys: Sequence[Key]) -> str:
    """The name of a new batch: the position of its first input, then a
    digest of the settings and of what it holds."""
    digest = hashlib.sha256(settings.encode("utf-8", "surrogateescape"))
    digest.update(json.dumps(list(keys)).encode())
    return f"{first:06d}-{digest.hexdigest()[:16]}"


def index_lines(settings: str, keys: Sequence[Key], statuses: Sequence[str],
                has_line: Sequence[bool], digests: Sequence[Optional[str]]) -> Iterator[str]:
    yield json.dumps({"sdwfilterBatch": INDEX_VERSION, "settings": settings}) + "\n"
    for key, status, line, digest in zip(keys, statuses, has_line, digests):
        yield json.dumps({"input": list(key[0]), "occurrence": key[1], "status": status,
                          "line": line, "sha256": digest}) + "\n"


@dataclass
class Batch:
    """A batch finished by this run or an earlier one, as its index says."""

    name: str
    keys: List[Key]
    statuses: List[str]
    has_line: List[bool]
    digests: List[Optional[str]]  # SHA-256 of what was converted, where it could be read


def _lines(path: str) -> List[str]:
    with open(path, encoding="utf-8", errors="surrogateescape", newline="\n") as file:
        return file.readlines()


def _line_count(path: str) -> Optional[int]:
    """The number of lines of the file, or None when its last is cut."""
    count, last = 0, b"\n"
    with open(path, "rb") as file:
        while chunk := file.read(1 << 20):
            count += chunk.count(b"\n")
            last = chunk[-1:]
    return count if last == b"\n" else None


def read_batch(shards: str, name: str, settings: str) -> Optional[Batch]:
    """The finished batch of that name, or None when its files are not all
    there, not whole, or made with other settings."""
    try:
        lines = _lines(os.path.join(shards, name + INDEX_SUFFIX))
        header = json.loads(lines[0])
        if header.get("sdwfilterBatch") != INDEX_VERSION or header.get("settings") != settings:
            return None
        batch = Batch(name, [], [], [], [])
        for line in lines[1:]:
            if not line.endswith("\n"):
                return None
            record = json.loads(line)
            batch.keys.append((tuple(record["input"]), record["occurrence"]))
            batch.statuses.append(record["status"])
            batch.has_line.append(bool(record["line"]))
            batch.digests.append(record["sha256"])
        if len(_lines(os.path.join(shards, name + PART_SUFFIX))) != len(batch.keys):
            return None
        if _line_count(os.path.join(shards, name + SHARD_SUFFIX)) != sum(batch.has_line):
            return None
    except (OSError, ValueError, KeyError, IndexError, TypeError, AttributeError):
        return None
    return batch


def finished_batches(shards: str, settings: str) -> List[Batch]:
    """The batches earlier runs finished with these settings, by name."""
    found = []
    for file in sorted(os.listdir(shards)):
        if file.endswith(INDEX_SUFFIX) and not file.startswith("."):
            batch = read_batch(shards, file[: -len(INDEX_SUFFIX)], settings)
            if batch is not None:
                found.append(batch)
    return found


@dataclass
class Plan:
    kept: List[Batch] = field(default_factory=list)
    # Earlier batches to trim, each with the positions (in the batch) of the
    # inputs it goes on holding.
    trimmed: List[Tuple[Batch, List[int]]] = field(default_factory=list)
    # New batches: their names and their inputs' positions in the run.
    new: List[Tuple[str, List[int]]] = field(default_factory=list)
    not_retried: int = 0

    def names(self) -> List[str]:
        return ([batch.name for batch in self.kept] + [batch.name for batch, _ in self.trimmed]
                + [name for name, _ in self.new])


def _held(finished: Sequence[Batch], retry: bool, changed: Iterable[Key]) -> set:
    """The inputs some earlier batch holds for this run: not to be retried
    there, and not known to have changed. Whichever batch ends up holding
    it, such an input is in no new batch."""
    held = set()
    for batch in finished:
        held.update(key for key, status in zip(batch.keys, batch.statuses)
                    if not (retry and status in RETRIED))
    return held.difference(changed)


class NewBatches:
    """The new batches of a run, made as its inputs are found, each of
    consecutive inputs that no earlier batch holds.

    Without workers, each is complete once batch_size such inputs have come.
    With workers (a function giving the number of the cluster's worker
    threads, asked when a batch could first go), the sizes are chosen from
    the number of inputs and of workers: the first batches go once there is
    one of batch_size for each worker (or the walk has ended: a small run is
    cut into one batch a worker); then one goes whenever the inputs waiting
    would still fill one for each worker, of a size that grows with the
    inputs found, a third of a worker's share of them (batch_size at least,
    LARGEST_FACTOR times it at most), so a long run pays for fewer tasks;
    once the walk has ended, the rest is cut into equal batches of
    batch_size at most, as many as make the number of batches a multiple
    of the workers', so that the workers end together."""

    LARGEST_FACTOR = 4

    def __init__(self, finished: Sequence[Batch], batch_size: int, settings: str, retry: bool,
                 changed: Iterable[Key] = (), workers: Optional[Callable[[], int]] = None) -> None:
        self._held = _held(finished, retry, changed)
        self._size = batch_size
        self._settings = settings
        self._workers = workers
        self._count: Optional[int] = None  # the workers, once asked
        self._made = 0
        self._new = 0  # inputs that go into new batches, so far
        self._seen: Dict[Tuple[Any, ...], int] = {}
        self._waiting: List[int] = []
        self._due = batch_size  # see add()
        self.keys: List[Key] = []

    def _batch(self, count: int) -> Tuple[str, List[int]]:
        positions, self._waiting = self._waiting[:count], self._waiting[count:]
        self._made += 1
        return (batch_name(positions[0], self._settings, [self.keys[p] for p in positions]),
                positions)

    def _later_size(self, workers: int) -> int:
        share = self._new // (3 * workers)
        return min(max(self._size, share), self.LARGEST_FACTOR * self._size)

    def _worker_count(self) -> int:
        if self._count is None:
            self._count = max(1, self._workers()) if self._workers else 1
        return self._count

    def add(self, identity: Tuple[Any, ...]) -> List[Tuple[str, List[int]]]:
        """Takes the next input's identity; the new batches that can go now."""
        seen = self._seen
        occurrence = seen.get(identity, 0)
        seen[identity] = occurrence + 1
        key = (identity, occurrence)
        self.keys.append(key)
        if self._held and key in self._held:
            return []
        self._waiting.append(len(self.keys) - 1)
        self._new += 1
        # Nothing can go before that many are waiting (the walk calls this
        # for every input it finds: the sizes are worked out only then).
        if len(self._waiting) < self._due:
            return []
        made = self._due_batches()
        self._due = self._next_due()
        return made

    def _due_batches(self) -> List[Tuple[str, List[int]]]:
        if self._workers is None:
            return [self._batch(self._size)]
        workers = self._worker_count()
        if self._made == 0:
            if len(self._waiting) < workers * self._size:
                return []
            return [self._batch(self._size) for _ in range(workers)]
        size = self._later_size(workers)
        if len(self._waiting) < (workers + 1) * size:
            return []
        return [self._batch(size)]

    def _next_due(self) -> int:
        """The fewest inputs waiting with which a batch could go (the later
        sizes only grow with the inputs found, so this is never too many)."""
        if self._workers is None:
            return self._size
        workers = self._worker_count()
        if self._made == 0:
            return workers * self._size
        return (workers + 1) * self._later_size(workers)

    def close(self) -> List[Tuple[str, List[int]]]:
        """The last new batches, once every input has come."""
        left = len(self._waiting)
        if not left:
            return []
        if self._workers is None:
            return [self._batch(left)]
        workers = self._worker_count()
        # The last batches hold batch_size at most, so that the workers end
        # within a short batch of each other; one worker has no one to wait for.
        most = self._later_size(workers) if workers == 1 else self._size
        count = -(-left // most)
        count += -(self._made + count) % workers
        count = min(count, left)
        return [self._batch(left // count + (1 if i < left % count else 0))
                for i in range(count)]


def earlier_batches(keys: Sequence[Key], finished: Sequence[Batch], retry: bool,
                    changed: Iterable[Key] = ()) -> Plan:
    """Which earlier batches hold for the run's inputs (keys), whole or
    trimmed; changed are inputs whose content is known to differ from what
    was converted.
    Batches that hold whole claim their inputs first, so a batch rewritten by
    a run that was stopped before it removed the one it replaced is not
    trimmed."""
    result = Plan()
    if not finished:
        return result
    changed = set(changed)
    wanted = set(keys).difference(changed)
    claimed: set = set()

    def holds(batch: Batch, index: int) -> bool:
        key = batch.keys[index]
        return (key in wanted and key not in claimed
                and not (retry and batch.statuses[index] in RETRIED))

    whole = [b for b in finished if all(holds(b, i) for i in range(len(b.keys))) and b.keys]
    for batch in whole:
        if all(holds(batch, i) for i in range(len(batch.keys))):
            result.kept.append(batch)
            claimed.update(batch.keys)
    kept = {batch.name for batch in result.kept}
    for batch in finished:
        if batch.name in kept:
            continue
        positions = [i for i in range(len(batch.keys)) if holds(batch, i)]
        if positions:
            result.trimmed.append((batch, positions))
            claimed.update(batch.keys[i] for i in positions)
    if not retry:
        for batch, positions in [(b, range(len(b.keys))) for b in result.kept] + result.trimmed:
            result.not_retried += sum(batch.statuses[i] in RETRIED for i in positions)

    return result


def plan(keys: Sequence[Key], finished: Sequence[Batch], batch_size: int, settings: str,
         retry: bool, changed: Iterable[Key] = ()) -> Plan:
    """earlier_batches, and the new batches for the inputs no earlier batch
    holds (as NewBatches makes them)."""
    result = earlier_batches(keys, finished, retry, changed)
    new = NewBatches(finished, batch_size, settings, retry, changed)
    for key in keys:
        result.new.extend(new.add(key[0]))
    result.new.extend(new.close())
    return result


def write_trimmed(shards: str, settings: str, batch: Batch, positions: Sequence[int],
                  write_atomically) -> Batch:
    """Rewrites the batch's files to hold only the inputs at those positions,
    under the same name (its manifest lines name its shard). The index goes
    first, so a run stopped half-way leaves a batch that is not finished,
    never one whose index does not match its shard."""
    shard_lines = _lines(os.path.join(shards, batch.name + SHARD_SUFFIX))
    part_lines = _lines(os.path.join(shards, batch.name + PART_SUFFIX))
    line_of: Dict[int, str] = {}
    next_line = iter(shard_lines)
    for index, has in enumerate(batch.has_line):
        if has:
            line_of[index] = next(next_line)
    os.unlink(os.path.join(shards, batch.name + INDEX_SUFFIX))
    write_atomically(shards, batch.name + SHARD_SUFFIX, (line_of[i] for i in positions if i in line_of))
    write_atomically(shards, batch.name + PART_SUFFIX, (part_lines[i] for i in positions))
    trimmed = Batch(batch.name, [batch.keys[i] for i in positions],
                    [batch.statuses[i] for i in positions], [batch.has_line[i] for i in positions],
                    [batch.digests[i] for i in positions])
    write_atomically(shards, batch.name + INDEX_SUFFIX,
                     index_lines(settings, trimmed.keys, trimmed.statuses, trimmed.has_line,
                                 trimmed.digests))
    return trimmed


def digest_of(path: bytes) -> Optional[str]:
    """The file's SHA-256, or None when it cannot be read."""
    digest = hashlib.sha256()
    try:
        with open(path, "rb") as file:
            while chunk := file.read(1 << 20):
                digest.update(chunk)
    except OSError:
        return None
    return digest.hexdigest()


def changed_inputs(held: Sequence[Tuple[Key, str]]) -> List[Key]:
    """Runs on a worker: those of the inputs (each with the digest taken
    when it was converted) whose content is no longer that one."""
    return [key for key, digest in held if digest_of(os.fsencode(key[0][1])) != digest]


def tidy(shards: str, names: Iterable[str], temporaries: bool = True) -> None:
    """Removes what this run does not hold: the files of other batches
    (their indexes first, so no half-removed batch looks finished) and, with
    temporaries (not while tasks run), the temporary files of lost tasks."""
    wanted = set()
    for name in names:
        wanted.update((name + SHARD_SUFFIX, name + PART_SUFFIX, name + INDEX_SUFFIX))
    files = os.listdir(shards)
    files.sort(key=lambda file: not file.endswith(INDEX_SUFFIX))
    for file in files:
        ours = (file.endswith(SHARD_SUFFIX) or file.endswith(INDEX_SUFFIX)
                or (temporaries and file.startswith(".") and file.endswith(".tmp")))
        if ours and file not in wanted:
            try:
                os.unlink(os.path.join(shards, file))
            except FileNotFoundError:
                pass


def _byte_lines(path: str) -> List[bytes]:
    """The file's lines, each with its newline (the last one's, if cut, without)."""
    with open(path, "rb") as file:
        lines = file.read().split(b"\n")
    last = lines.pop()
    whole = [line + b"\n" for line in lines]
    return whole + [last] if last else whole


def manifest_lines(shards: str, batches: Sequence[Batch], keys: Sequence[Key],
                   positions: Optional[Dict[str, Sequence[int]]] = None) -> List[bytes]:
    """The manifest: every input's line, in the run's order. positions gives
    the places in the run of the inputs of batches made by it; the others'
    are found by their keys."""
    positions = positions or {}
    lines: List[Optional[bytes]] = [None] * len(keys)
    place: Optional[Dict[Key, int]] = None
    for batch in batches:
        held = positions.get(batch.name)
        if held is None:
            if place is None:
                place = {key: index for index, key in enumerate(keys)}
            held = [place[key] for key in batch.keys]
        for index, line in zip(held, _byte_lines(os.path.join(shards, batch.name + PART_SUFFIX))):
            lines[index] = line
    missing = [keys[index] for index, line in enumerate(lines) if line is None]
    if missing:
        raise KeyError(missing[0])
    return lines  # type: ignore[return-value]


def counts(batches: Sequence[Batch]) -> Dict[str, int]:
    statuses: Dict[str, int] = {}
    for batch in batches:
        for status in batch.statuses:
            statuses[status] = statuses.get(status, 0) + 1
    return statuses
