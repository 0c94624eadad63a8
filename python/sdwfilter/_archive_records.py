# SPDX-License-Identifier: MIT
"""One input of an archive run: its line of JSONL output and its manifest line,
each as sdwcat writes them (--format jsonl, --manifest): the host library
writes both."""

from __future__ import annotations

import hashlib
import os
from typing import List, Optional, Tuple

from . import _core

# (name as given or found, absolute path in the file system's bytes, found by
# searching a directory, why it cannot be taken)
Entry = Tuple[str, bytes, bool, Optional[str]]

_READ_SIZE = 1 << 20

Facts = Tuple[Optional[int], Optional[int], Optional[str]]


def entry_of(path: bytes, from_directory: bool, error: Optional[str]) -> Entry:
    return (os.fsdecode(path), os.path.abspath(path), from_directory, error)


def _file_facts(path: bytes) -> Facts:
    """Size, modification time (seconds since the epoch) and SHA-256 of the
    file, or None each where it cannot be read."""
    try:
        facts = os.stat(path)
    except OSError:
        return None, None, None
    modified = facts.st_mtime_ns // 1_000_000_000
    digest = hashlib.sha256()
    try:
        with open(path, "rb") as file:
            while chunk := file.read(_READ_SIZE):
                digest.update(chunk)
    except OSError:
        return facts.st_size, modified, None
    return facts.st_size, modified, digest.hexdigest()


def convert_entry(entry: Entry, charset: str, extended: bool, output: str) -> Tuple[Optional[str], str, str]:
    """Converts one input: (its JSONL line or None when it gives none, its
    manifest line, its status). output is the name of the file its line goes to."""
    name, path, from_directory, error = entry
    shown = os.fsencode(name)
    if error is not None:  # a directory that cannot be searched: in the manifest only
        record = _core.manifest_line(shown, None, None, None, "unreadable", error, [], None)
        return None, record, "unreadable"
    size, modified, digest = _file_facts(path)
    line, status, reason, warnings = _core.render_line(path, shown, from_directory, charset, extended)
    written = os.fsencode(output) if line else None
    record = _core.manifest_line(shown, size, modified, digest, status, reason, warnings, written)
    return line or None, record, status


def manifest_line(name: str, facts: Facts, status: str, reason: Optional[str],
                  warnings: List[str], output: Optional[str]) -> str:
    """The manifest line of an input, as sdwcat writes it; facts are its size,
    modification time and digest (None where unknown)."""
    size, modified, digest = facts
    written = os.fsencode(output) if output is not None else None
    return _core.manifest_line(os.fsencode(name), size, modified, digest, status, reason,
                               warnings, written)


def failure_line(name: str, status: str, reason: str, warnings: List[str]) -> str:
    """The JSONL line of an input that gave no document, as sdwcat writes it."""
    return _core.failure_line(os.fsencode(name), status, reason, warnings)


def is_problem(status: str) -> bool:
    """The status counts against a run: its command exits with 1, as sdwcat does."""
    return _core.is_problem(status)
