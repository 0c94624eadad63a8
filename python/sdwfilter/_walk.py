# SPDX-License-Identifier: MIT
"""The input walk of a batch, as sdwcat and convert_many make it, one input
at a time: the host library's (sdwhost_walk_* in sdwhost.h)."""

from __future__ import annotations

import os
from dataclasses import dataclass
from typing import Any, Iterable, Iterator, Optional, Tuple, Union

from . import _core

PathLike = Union[str, bytes, "os.PathLike[Any]"]

# Inputs taken from the host library at a time; one at a time from a list,
# whose writer may be waiting for the first input's turn.
_TAKEN = 256


@dataclass(frozen=True)
class WalkEntry:
    """One input the walk found. ``name`` is the name a batch gives it (as
    given, or the folder's path joined with the name found), ``path`` the
    path to open ("" for standard input), ``folder`` where it was found
    below its folder argument ("" at the top). ``status`` and ``reason`` are
    None for a file to convert, else why it is not converted ("passed over":
    a FIFO, a socket, a device, a link to a folder, an excluded path;
    "unreadable": a dangling link, a folder that cannot be searched, which
    ``unsearchable`` marks). ``size`` and ``mtime_ns`` are what the walk saw
    of a file to convert (``os.stat``, following a link), None where it
    could not look and for the others."""

    name: str
    path: str
    from_directory: bool
    folder: str = ""
    status: Optional[str] = None
    reason: Optional[str] = None
    unsearchable: bool = False
    size: Optional[int] = None
    mtime_ns: Optional[int] = None
    standard_input: bool = False


def _entries(paths: Union[PathLike, Iterable[PathLike]], files_from: Optional[PathLike],
             separator: str, exclude: Iterable[Union[PathLike, Tuple[PathLike, str]]],
             taken: int = _TAKEN) -> Iterator[Tuple[Any, ...]]:
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    excluded = []
    for item in exclude:
        if isinstance(item, tuple):
            path, reason = item
        else:
            path, reason = item, "excluded"
        excluded.append((os.fsencode(path), reason))
    walk = _core.Walk([os.fsencode(path) for path in paths],
                      None if files_from is None else os.fsencode(files_from), separator, excluded)
    # The first take is a short one, so the first inputs come at once.
    count = min(taken, _TAKEN) if files_from is None else 1
    while found := walk.take(count):
        yield from found
        if files_from is None:
            count = taken


def walk(
    paths: Union[PathLike, Iterable[PathLike]],
    files_from: Optional[PathLike] = None,
    *,
    separator: str = "\n",
    exclude: Iterable[Union[PathLike, Tuple[PathLike, str]]] = (),
) -> Iterator[WalkEntry]:
    """Yields the inputs a batch of these paths would convert, in its order,
    as :class:`WalkEntry` records: the paths as given ("-" is standard input),
    each folder searched in name order (bytes), depth first, then the entries
    of the list ``files_from`` (a path, "-" for standard input; one path a
    line, or NUL-separated with ``separator="\\0"``), taken as a folder's
    files are. Every name met is an input, the ones not to convert with their
    status and reason, exactly as sdwcat's manifest gives them. ``exclude``
    names paths (or (path, reason) pairs) passed over where the walk meets
    them. Nothing is opened but folders and the list; the walk holds one
    listing per open folder, so an archive of any size costs the same memory.
    Raises ValueError when the list cannot be opened, RuntimeError (after the
    inputs found before) when it cannot be read to its end."""
    for found in _entries(paths, files_from, separator, exclude):
        yield WalkEntry(*found)
