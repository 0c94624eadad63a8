# SPDX-License-Identifier: MIT
"""One input of an archive run: its line of JSONL output and its manifest line,
each as sdwcat writes them (--format jsonl, --manifest)."""

from __future__ import annotations

import hashlib
import json
import os
import time
from typing import Any, Dict, List, Optional, Tuple

from . import _core
from ._document import build_document, document_status, json_name

# (name as given or found, absolute path in the file system's bytes, found by
# searching a directory, why it cannot be taken)
Entry = Tuple[str, bytes, bool, Optional[str]]

_READ_SIZE = 1 << 20


def entry_of(path: bytes, from_directory: bool, error: Optional[str]) -> Entry:
    return (os.fsdecode(path), os.path.abspath(path), from_directory, error)


def status_of_failure(kind: str, marked_as_writer: bool, from_directory: bool) -> str:
    """A file met while searching a directory that is plainly not a Writer
    document is passed over; one named is claimed to be one, so anything else
    is a failure. A compound file whose structure cannot be read is counted
    apart, as unreadable, unless something marks it as a Writer document (its
    name, its CompObj, a Writer stream in what could be read): then it is a
    Writer document that failed."""
    if kind == "unreadable":
        return "unreadable"
    if kind == "not-a-document":
        return "passed over" if from_directory else "failed"
    if kind == "damaged":
        return "failed" if marked_as_writer else "unreadable"
    return "failed"


def _file_facts(path: bytes) -> Tuple[Optional[int], Optional[str], Optional[str]]:
    """Size, modification time (UTC) and SHA-256 of the file, or None each
    where it cannot be read."""
    try:
        facts = os.stat(path)
    except OSError:
        return None, None, None
    modified = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(facts.st_mtime_ns // 1_000_000_000))
    digest = hashlib.sha256()
    try:
        with open(path, "rb") as file:
            while chunk := file.read(_READ_SIZE):
                digest.update(chunk)
    except OSError:
        return facts.st_size, modified, None
    return facts.st_size, modified, digest.hexdigest()


def _named(record: Dict[str, Any], key: str, name: str) -> None:
    readable, lossless = json_name(name)
    record[key] = readable
    if lossless is not None:
        record[key + "Bytes"] = lossless


def manifest_line(
    name: str,
    facts: Tuple[Optional[int], Optional[str], Optional[str]],
    status: str,
    reason: Optional[str],
    warnings: List[str],
    output: Optional[str],
) -> str:
    record: Dict[str, Any] = {}
    _named(record, "path", name)
    record["size"], record["mtime"], record["sha256"] = facts
    record["status"] = status
    record["reason"] = reason or None
    record["warnings"] = warnings
    if output is None:
        record["output"] = None
    else:
        _named(record, "output", output)
    return json.dumps(record, ensure_ascii=False, separators=(",", ":")) + "\n"


def failure_line(name: str, status: str, reason: str, warnings: List[str]) -> str:
    """The JSON object of an input that gave no document."""
    record: Dict[str, Any] = {}
    _named(record, "file", name)
    record["status"] = status
    record["error"] = reason
    record["warnings"] = warnings
    return json.dumps(record, ensure_ascii=False, separators=(",", ":")) + "\n"


def convert_entry(entry: Entry, charset: str, extended: bool, output: str) -> Tuple[Optional[str], str, str]:
    """Converts one input: (its JSONL line or None when it gives none, its
    manifest line, its status). output is the name of the file its line goes to."""
    name, path, from_directory, error = entry
    if error is not None:  # a directory that cannot be searched: in the manifest only
        return None, manifest_line(name, (None, None, None), "unreadable", error, [], None), "unreadable"
    facts = _file_facts(path)
    raw = _core.convert(path, None, charset, extended)
    warnings = list(raw["warnings"])
    if raw["error"] is not None:
        kind, cause = raw["error"]
        status = status_of_failure(kind, raw["markedAsWriter"], from_directory)
        if status == "passed over":
            return None, manifest_line(name, facts, status, cause, warnings, None), status
        return (failure_line(name, status, cause, warnings),
                manifest_line(name, facts, status, cause, warnings, output), status)
    status = document_status(raw)
    line = build_document(name, raw, True).to_json() + "\n"
    return line, manifest_line(name, facts, status, None, warnings, output), status
