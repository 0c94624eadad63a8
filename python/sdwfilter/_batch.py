# SPDX-License-Identifier: MIT
"""Many documents at once, through the host library's batch engine: the
inputs (files, and directories searched as sdwcat searches them) are
converted in worker processes, each document under a timeout, and the
results come back in input order. A document that crashes or hangs its
worker fails alone ("worker killed by signal 11", "timed out after 60 s");
the worker is replaced and the others are converted as if nothing had
happened. The workers are forked by the library and run none of Python's
code; the interpreter lock is released while the engine works."""

from __future__ import annotations

import os
from dataclasses import dataclass, field
from typing import Any, Iterable, Iterator, List, Optional, Sequence, Union

from . import _core

__all__ = ["BatchResult", "Shard", "convert_many", "convert_shard"]

PathLike = Union[str, bytes, "os.PathLike[Any]"]

# sdwcat's --format names, by the host library's layouts.
_LAYOUTS = {"text": 0, "json": 1, "jsonl": 2, "trace": 3, "html": 4, "markdown": 5}


@dataclass(frozen=True)
class BatchResult:
    """One input's result: ``path`` as named or found, ``status`` as sdwcat's
    manifest gives it ("converted", ..., "passed over"), ``reason`` why it
    failed, was passed over or read in part (None), its ``warnings``,
    ``output`` (its bytes in the chosen format, exactly as sdwcat writes
    them; empty for an input that gives none), its ``manifest`` line (as
    ``sdwcat --manifest`` writes it, with the newline), and the file's
    ``size``, ``mtime`` (seconds since the epoch) and ``sha256`` as
    converted (None where unknown)."""

    path: str
    status: str
    reason: Optional[str]
    warnings: List[str] = field(repr=False)
    output: bytes = field(repr=False)
    manifest: str = field(repr=False)
    size: Optional[int] = None
    mtime: Optional[int] = None
    sha256: Optional[str] = None

    @property
    def problem(self) -> bool:
        """The status counts against a run (sdwcat then exits with 1)."""
        return _core.is_problem(self.status)


@dataclass(frozen=True)
class Shard:
    """A batch converted at once: its ``lines`` (sdwcat's --format jsonl
    output, bytes), its ``manifest`` lines and each input's ``statuses``."""

    lines: bytes
    manifest: str
    statuses: List[str]


def _jobs(jobs: Optional[int]) -> int:
    if jobs is None:
        return max(1, min(len(os.sched_getaffinity(0)), 1024))
    if not isinstance(jobs, int) or isinstance(jobs, bool) or jobs < 1:
        raise ValueError("jobs must be a whole number of 1 or more")
    return jobs


def _path(path: PathLike) -> bytes:
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError("an input must be a path, not " + type(path).__name__)
    encoded = os.fsencode(path)
    if not encoded:
        raise ValueError("an input's path is empty")
    return encoded


def convert_many(
    inputs: Iterable[PathLike],
    *,
    jobs: Optional[int] = None,
    format: str = "jsonl",
    timeout: int = 60,
    max_memory: Optional[int] = None,
    charset: str = "auto",
    page_styles: bool = True,
    extended: Optional[bool] = None,
) -> Iterator[BatchResult]:
    """Converts the inputs in ``jobs`` worker processes (default: one per CPU
    this process may use) and yields one :class:`BatchResult` per input, in
    input order, as ``sdwcat --jobs N --format FORMAT`` would convert them.
    A directory is searched (its files in name order, folders recursively).
    ``timeout`` bounds each document in seconds, ``max_memory`` each
    worker's memory in MiB. ``extended`` defaults as sdwcat's does (on but
    for the trace). Closing the generator early stops the run once the
    documents under way are done."""
    if format not in _LAYOUTS:
        raise ValueError("format must be one of " + ", ".join(_LAYOUTS))
    if extended is None:
        extended = format != "trace"
    paths = [_path(path) for path in inputs]
    batch = _core.Batch(paths, charset, extended, page_styles, _jobs(jobs), timeout,
                        max_memory or 0, _LAYOUTS[format])
    while (item := batch.next()) is not None:
        path, status, reason, warnings, output, manifest, size, mtime, sha256 = item
        yield BatchResult(os.fsdecode(path), status, reason, warnings, output, manifest, size,
                          mtime, sha256)


def convert_shard(
    inputs: Sequence[PathLike],
    *,
    output: PathLike = "",
    jobs: Optional[int] = None,
    timeout: int = 60,
    max_memory: Optional[int] = None,
    charset: str = "auto",
    extended: bool = True,
) -> Shard:
    """Converts a batch of inputs at once into its JSONL shard and manifest
    lines, as ``sdwcat --format jsonl --manifest`` writes them (``output``
    is the shard's name in the manifest lines of the inputs that have a
    line in it). The whole batch runs with the interpreter lock released,
    in worker processes under the timeout (at least one: a document that
    crashes or hangs fails alone)."""
    entries = [(0, _path(path), _path(path), False, None, None) for path in inputs]
    lines, manifest, statuses, _, _ = _core.convert_shard(
        entries, os.fsencode(output), charset, extended, _jobs(jobs), timeout, max_memory or 0)
    return Shard(lines, manifest, statuses)
