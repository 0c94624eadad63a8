# SPDX-License-Identifier: MIT
"""One input of an archive run as the walk finds it, and the rule of which
statuses count against a run. The inputs themselves are converted, and
their JSONL and manifest lines written, by the host library's batch engine
(sdwfilter._batch, _core.convert_shard)."""

from __future__ import annotations

import os
from typing import Optional, Tuple

from . import _core

# (name as given or found, absolute path in the file system's bytes, found by
# searching a directory, why it cannot be taken)
Entry = Tuple[str, bytes, bool, Optional[str]]


def entry_of(path: bytes, from_directory: bool, error: Optional[str]) -> Entry:
    return (os.fsdecode(path), os.path.abspath(path), from_directory, error)


def is_problem(status: str) -> bool:
    """The status counts against a run: its command exits with 1, as sdwcat does."""
    return _core.is_problem(status)
