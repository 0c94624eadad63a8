# SPDX-License-Identifier: MIT
"""The inputs of an archive run, found by the host library's walk
(sdwfilter.walk), the one sdwcat makes: the paths in the order given, each
directory searched in name order, depth first, every name met accounted for
(a file to convert; a FIFO, a socket, a device, a link to a directory passed
over; a dangling link or a folder that cannot be searched unreadable), each
with the manifest line sdwcat writes for it.

On top of the walk, a run on a cluster needs: the absolute path a worker
opens; a named input that is not a regular file failed without being
opened (a FIFO would hold a worker for ever, where sdwcat reads it as a
stream); and the size and modification time the walk saw of each file, which
a later run compares to decide whether the input's earlier output still
holds.
"""

from __future__ import annotations

import os
import stat
from dataclasses import dataclass, replace
from typing import Any, Dict, Iterable, Iterator, List, Optional, Tuple, Union

from .._walk import WalkEntry, _entries

PathLike = Union[str, bytes, "os.PathLike[Any]"]

# Inputs taken from the host library's walk at a time. Each take gives the
# interpreter lock up while the library searches, and a thread that took it
# meanwhile (the scheduler of a local cluster, in the client's process) may
# keep it for its switch interval, 5 ms: in takes of 256 the walk of 20,000
# files took three times as long beside a busy scheduler as alone.
_TAKEN = 4096

PASSED_OVER = "passed over"
UNREADABLE = "unreadable"
FAILED = "failed"

# What a name that is not a regular file is, by its file type.
_KINDS = (
    (stat.S_ISFIFO, "a FIFO"),
    (stat.S_ISSOCK, "a socket"),
    (stat.S_ISCHR, "a character device"),
    (stat.S_ISBLK, "a block device"),
    (stat.S_ISDIR, "a directory"),
)


@dataclass(frozen=True)
class Input:
    """One input of the run. ``error`` says why a directory cannot be
    searched; ``status`` and ``reason`` are set for a name that is not
    converted at all (passed over, unreadable, or a named input that is not
    a regular file); ``size`` and ``mtime_ns`` are what the search saw of a
    file, None where it has none."""

    display: str
    path: bytes
    from_directory: bool
    error: Optional[str] = None
    status: Optional[str] = None
    reason: Optional[str] = None
    size: Optional[int] = None
    mtime_ns: Optional[int] = None

    def identity(self) -> Tuple[Any, ...]:
        """What must not change for this input's earlier output to hold."""
        return (self.display, os.fsdecode(self.path), self.from_directory, self.error,
                self.status, self.reason, self.size, self.mtime_ns)


def input_of(key: Tuple[Tuple[Any, ...], int]) -> Input:
    """The input whose key (identity and occurrence) this is."""
    display, path, from_directory, error, status, reason, size, mtime_ns = key[0]
    return Input(display, os.fsencode(path), from_directory, error, status, reason, size,
                 mtime_ns)


def _kind_of(mode: int) -> str:
    for test, kind in _KINDS:
        if test(mode):
            return kind
    return "not a regular file"


def _named(found: WalkEntry, path: bytes) -> Input:
    """An input named by the caller: a file, claimed to be a document, so a
    name that is not a regular file fails without being opened. One that
    cannot be looked at is left to the conversion, which says why."""
    try:
        facts = os.stat(path)
    except OSError:
        return Input(found.name, path, False)
    if stat.S_ISREG(facts.st_mode):
        return Input(found.name, path, False, size=facts.st_size, mtime_ns=facts.st_mtime_ns)
    return Input(found.name, path, False, status=FAILED,
                 reason="not a regular file: " + _kind_of(facts.st_mode))


def _absolute(path: str, folders: Dict[str, str]) -> str:
    """os.path.abspath(path), the folder's made once: the names a listing
    gives hold no "/" and are never "." or ".."."""
    folder, _, name = path.rpartition("/")
    if not folder or not name:
        return os.path.abspath(path)
    absolute = folders.get(folder)
    if absolute is None:
        absolute = folders[folder] = os.path.abspath(folder)
    return absolute + name if absolute.endswith("/") else absolute + "/" + name


def _input(found: WalkEntry, folders: Dict[str, str]) -> Input:
    path = (os.fsencode(_absolute(found.path, folders)) if found.from_directory
            else os.path.abspath(os.fsencode(found.path)))
    if found.unsearchable:
        return Input(found.name, path, False, error=found.reason)
    if found.status is not None:
        return Input(found.name, path, found.from_directory, status=found.status,
                     reason=found.reason)
    if not found.from_directory:
        return _named(found, path)
    return Input(found.name, path, True, size=found.size, mtime_ns=found.mtime_ns)


def as_found_now(item: Input) -> Input:
    """The input as a worker finds it just before converting it: a file that
    was replaced since the search by one that is not a regular file is
    settled as the search would have settled it, and not opened."""
    if item.status is not None or item.error is not None:
        return item
    try:
        facts = os.stat(item.path)
    except OSError:  # the conversion says why
        return item
    if stat.S_ISREG(facts.st_mode):
        return item
    if item.from_directory:
        return replace(item, status=PASSED_OVER, reason=_kind_of(facts.st_mode))
    return replace(item, status=FAILED, reason="not a regular file: " + _kind_of(facts.st_mode))


def found_inputs(inputs: Iterable[PathLike],
                 exclude: Iterable[Tuple[PathLike, str]] = ()) -> Iterator[Input]:
    """The inputs to convert, in order, as the walk finds them: the paths as
    given, each directory searched in name order; a path of exclude (with
    its reason) is passed over where the walk meets it."""
    for item, _ in found_with_identities(inputs, exclude):
        yield item


def found_with_identities(inputs: Iterable[PathLike], exclude: Iterable[Tuple[PathLike, str]] = ()
                          ) -> Iterator[Tuple[Input, Tuple[Any, ...]]]:
    """found_inputs, each input with its identity. A file found in a
    directory (nearly every input of an archive) is made straight from the
    walk's fields, its path made absolute once as text, which the identity
    holds: the client walks while the scheduler of a local cluster shares
    its interpreter, so the walk's own Python work per input is kept
    small."""
    given = [os.fsencode(path) for path in inputs]
    if b"-" in given:
        raise ValueError("standard input ('-') cannot be converted on a cluster")
    folders: Dict[str, str] = {}
    for found in _entries(given, None, "\n", exclude, _TAKEN):
        name, path, from_directory, _, status, _, unsearchable, size, mtime_ns, _ = found
        if from_directory and status is None and not unsearchable:
            absolute = _absolute(path, folders)
            yield (Input(name, os.fsencode(absolute), True, size=size, mtime_ns=mtime_ns),
                   (name, absolute, True, None, None, None, size, mtime_ns))
        else:
            item = _input(WalkEntry(*found), folders)
            yield item, item.identity()


def walk_inputs(inputs: Iterable[PathLike]) -> List[Input]:
    """Every input of found_inputs at once."""
    return list(found_inputs(inputs))
