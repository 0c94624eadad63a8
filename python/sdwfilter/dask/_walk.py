# SPDX-License-Identifier: MIT
"""Finding the inputs of an archive run, as sdwcat finds them: the paths in
the order given, each directory searched in name order, depth first.

The search keeps its own stack of open listings instead of recursing, so a
tree of any depth is searched to where its paths can still be opened; a
directory below that is one input that says why it cannot be searched.
Every name the search meets is accounted for: a regular file (or a symbolic
link to one) is an input to convert; anything else met in a directory (a
FIFO, a socket, a device, a link to a directory, which is not followed, so a
loop cannot trap the search) is passed over, and a link that leads nowhere
is unreadable, each with a manifest line that says what it is. Nothing that
is not a regular file is ever opened, so no FIFO can stall a worker.

Each input carries the size and modification time the search saw: a later
run compares them to decide whether the input's earlier output still holds.
"""

from __future__ import annotations

import errno
import os
import stat
from dataclasses import dataclass, replace
from typing import Any, Iterable, List, Optional, Tuple, Union

from .._archive_records import entry_of

PathLike = Union[str, bytes, "os.PathLike[Any]"]

# (name as given or found, absolute path in the file system's bytes, found by
# searching a directory, why it cannot be taken), as a batch converts it.
Entry = Tuple[str, bytes, bool, Optional[str]]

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

    @property
    def entry(self) -> Entry:
        return (self.display, self.path, self.from_directory, self.error)

    def identity(self) -> Tuple[Any, ...]:
        """What must not change for this input's earlier output to hold."""
        return (self.display, os.fsdecode(self.path), self.from_directory, self.error,
                self.status, self.reason, self.size, self.mtime_ns)


def _kind_of(mode: int) -> str:
    for test, kind in _KINDS:
        if test(mode):
            return kind
    return "not a regular file"


def _file(path: bytes, from_directory: bool, facts: Optional[os.stat_result]) -> Input:
    display, absolute, _, _ = entry_of(path, from_directory, None)
    if facts is None:
        return Input(display, absolute, from_directory)
    return Input(display, absolute, from_directory, size=facts.st_size, mtime_ns=facts.st_mtime_ns)


def _other(path: bytes, from_directory: bool, status: str, reason: str) -> Input:
    display, absolute, _, _ = entry_of(path, from_directory, None)
    return Input(display, absolute, from_directory, status=status, reason=reason)


def _unsearchable(path: bytes, error: OSError) -> Input:
    why = "cannot search directory: " + (error.strerror or str(error))
    display, absolute, _, _ = entry_of(path, False, why)
    return Input(display, absolute, False, error=why)


def _link(path: bytes) -> Input:
    """A symbolic link met in a directory: the file it leads to, or a line
    that says why it is not taken."""
    try:
        target = os.stat(path)
    except OSError as error:
        if error.errno in (errno.ENOENT, errno.ENOTDIR):
            return _other(path, True, UNREADABLE, "dangling symbolic link")
        if error.errno == errno.ELOOP:
            return _other(path, True, UNREADABLE, "symbolic link loop")
        return _other(path, True, UNREADABLE, "symbolic link: " + (error.strerror or str(error)))
    if stat.S_ISREG(target.st_mode):
        return _file(path, True, target)
    if stat.S_ISDIR(target.st_mode):
        return _other(path, True, PASSED_OVER, "symbolic link to a directory, not followed")
    return _other(path, True, PASSED_OVER, "symbolic link to " + _kind_of(target.st_mode))


def _met(entry: "os.DirEntry[bytes]") -> Tuple[Optional[Input], bool]:
    """A name met in a directory: (its input, or None; whether it is a
    directory to search). The listing's type answers for directories and
    files, as for sdwcat, so a folder too deep to stat is still entered (and
    says it cannot be searched)."""
    path = entry.path
    try:
        if entry.is_dir(follow_symlinks=False):
            return None, True
        if entry.is_file(follow_symlinks=False):
            try:
                return _file(path, True, entry.stat(follow_symlinks=False)), False
            except OSError:  # the conversion says why it cannot be read
                return _file(path, True, None), False
        if entry.is_symlink():
            return _link(path), False
        mode = entry.stat(follow_symlinks=False).st_mode
    except OSError as error:  # gone since it was listed
        return _other(path, True, UNREADABLE, error.strerror or str(error)), False
    return _other(path, True, PASSED_OVER, _kind_of(mode)), False


def _listing(directory: bytes) -> List["os.DirEntry[bytes]"]:
    """The directory's entries in byte order of their names, as sdwcat sorts them."""
    with os.scandir(directory) as entries:
        return sorted(entries, key=lambda entry: entry.name)


def _search(directory: bytes, found: List[Input]) -> None:
    try:
        stack = [iter(_listing(directory))]
    except OSError as error:
        found.append(_unsearchable(directory, error))
        return
    while stack:
        entry = next(stack[-1], None)
        if entry is None:
            stack.pop()
            continue
        taken, is_directory = _met(entry)
        if taken is not None:
            found.append(taken)
        elif is_directory:
            try:
                stack.append(iter(_listing(entry.path)))
            except OSError as error:
                found.append(_unsearchable(entry.path, error))


def _named(path: bytes) -> Input:
    """An input named by the caller: a file, claimed to be a document, so a
    name that is not a regular file fails without being opened (a FIFO
    would wait for a writer for ever). One that cannot be looked at is left
    to the conversion, which says why."""
    try:
        facts = os.stat(path)
    except OSError:
        display, absolute, _, _ = entry_of(path, False, None)
        return Input(display, absolute, False)
    if stat.S_ISREG(facts.st_mode):
        return _file(path, False, facts)
    return _other(path, False, FAILED, "not a regular file: " + _kind_of(facts.st_mode))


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


def walk_inputs(inputs: Iterable[PathLike]) -> List[Input]:
    """The inputs to convert, in order: the paths as given, each directory
    searched in name order."""
    found: List[Input] = []
    for given in inputs:
        path = os.fsencode(given)
        if path == b"-":
            raise ValueError("standard input ('-') cannot be converted on a cluster")
        if os.path.isdir(path):
            _search(path, found)
        else:
            found.append(_named(path))
    return found
