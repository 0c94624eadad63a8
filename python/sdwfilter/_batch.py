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
from dataclasses import dataclass
from typing import Any, Iterable, Iterator, List, Optional, Sequence, Union

from . import _core
from ._convert import convert_held
from ._document import Document, build_document
from ._errors import ConversionFailed

__all__ = ["BatchResult", "Shard", "convert_many", "convert_shard"]

PathLike = Union[str, bytes, "os.PathLike[Any]"]

# sdwcat's --format names, by the host library's layouts.
_LAYOUTS = {"text": 0, "json": 1, "jsonl": 2, "trace": 3, "html": 4, "markdown": 5}


class BatchResult:
    """One input's result: ``path`` as named or found, ``status`` as sdwcat's
    manifest gives it ("converted", ..., "passed over"), ``reason`` why it
    failed, was passed over or read in part (None), its ``warnings``,
    ``output`` (its bytes in the chosen format, exactly as sdwcat writes
    them; empty for an input that gives none); with ``manifest=True`` its
    ``manifest`` line (as ``sdwcat --manifest`` writes it, with the newline)
    and the file's ``sha256`` as converted, else None; the file's ``size``
    and ``mtime`` (seconds since the epoch; None where unknown).

    ``document`` is what ``sdwfilter.convert()`` gives for the input: a
    :class:`Document`, or, for an input that was not converted, the
    :class:`ConversionFailed` of ``error`` raised. The Document's
    ``to_json()`` is the line the worker wrote (``format="jsonl"``); its other
    parts come from a conversion in this process, made the first time one of
    them is asked for (see docs/python.md)."""

    __slots__ = ("path", "status", "reason", "warnings", "output", "manifest", "size", "mtime",
                 "sha256", "_settings", "_document")

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        raise TypeError("a BatchResult is made by sdwfilter.convert_many()")

    @property
    def problem(self) -> bool:
        """The status counts against a run (sdwcat then exits with 1)."""
        return _core.is_problem(self.status)

    @property
    def error(self) -> Optional[ConversionFailed]:
        """Why the input gave no Document (its status and reason), or None."""
        if self.status in _CONVERTED:
            return None
        return ConversionFailed(self.path, self.reason or self.status, self.status)

    @property
    def document(self) -> Document:
        """The input's Document; raises ``error`` for one not converted."""
        if self._document is None:
            error = self.error
            if error is not None:
                raise error
            charset, extended, page_styles, layout = self._settings
            line = None
            if layout == _LAYOUTS["jsonl"] and self.output.endswith(b"\n"):
                line = self.output[:-1].decode("utf-8", "surrogateescape")
            held = _FromWorker(self.path, line, self.status, self._settings)
            self._document = build_document(self.path, held, page_styles, extended)
        return self._document

    def __repr__(self) -> str:
        return f"BatchResult(path={self.path!r}, status={self.status!r}, reason={self.reason!r})"


# The statuses of an input that was converted.
_CONVERTED = frozenset(("converted", "converted with warnings", "read in part"))


class _FromWorker:
    """What the Document of a batch result holds: the JSON line its worker
    wrote, and for every other part the result of converting the input in
    this process, made the first time one is asked for."""

    __slots__ = ("_path", "_line", "_status", "_settings", "_held")

    def __init__(self, path: str, line: Optional[str], status: str, settings: tuple) -> None:
        self._path = path
        self._line = line
        self._status = status
        self._settings = settings
        self._held: Any = None

    @property
    def status(self) -> str:
        return self._status

    def json(self) -> str:
        return self._line if self._line is not None else self._converted().json()

    def _converted(self) -> Any:
        if self._held is None:
            charset, extended, page_styles, _ = self._settings
            self._held = convert_held(self._path, charset, extended, page_styles)[1]
        return self._held

    def __getattr__(self, name: str) -> Any:
        return getattr(self._converted(), name)


def _result(item: tuple, settings: tuple) -> BatchResult:
    result = object.__new__(BatchResult)
    (path, result.status, result.reason, result.warnings, result.output, manifest, result.size,
     result.mtime, result.sha256) = item
    result.path = os.fsdecode(path)
    result.manifest = manifest
    result._settings = settings
    result._document = None
    return result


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
    manifest: bool = False,
) -> Iterator[BatchResult]:
    """Converts the inputs in ``jobs`` worker processes (default: one per CPU
    this process may use) and yields one :class:`BatchResult` per input, in
    input order, as ``sdwcat --jobs N --format FORMAT`` would convert them.
    A directory is searched (its files in name order, folders recursively).
    ``timeout`` bounds each document in seconds, ``max_memory`` each
    worker's memory in MiB. ``extended`` defaults as sdwcat's does (on but
    for the trace). ``manifest=True`` gives each result its manifest line
    and SHA-256 (reading each file's bytes once more, in its worker).
    Closing the generator early stops the run once the documents under way
    are done."""
    if format not in _LAYOUTS:
        raise ValueError("format must be one of " + ", ".join(_LAYOUTS))
    if extended is None:
        extended = format != "trace"
    paths = [_path(path) for path in inputs]
    layout = _LAYOUTS[format]
    batch = _core.Batch(paths, charset, extended, page_styles, _jobs(jobs), timeout,
                        max_memory or 0, layout, manifest)
    settings = (charset, extended, page_styles, layout)
    while items := batch.take():
        for item in items:
            yield _result(item, settings)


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
