# SPDX-License-Identifier: MIT
# The extension behind sdwfilter; the package's functions are its interface.
from typing import Any, Dict, List, Optional, Tuple

host_version: str

def convert(path: Optional[bytes], data: Any, name: Optional[bytes], charset: str, extended: bool,
            page_styles: bool) -> Dict[str, Any]:
    """Converts the document at path (the file system's bytes) or in data (a
    buffer) with the host library; name is what its JSON calls it (None:
    "-"). The dict holds the model, "json" (its line of sdwcat --format jsonl,
    with the newline) and "text" (sdwcat --format text) with "error" None, or
    "error" set to (kind, cause) when it was not converted: kind is
    "unreadable", "not-a-document", "damaged", "refused", "out-of-memory" or
    "host". "status" (sdwcat's), "warnings", "charset", "readInPart"
    (converted, but some of it could not be read) and "markedAsWriter" (not
    converted, but its name or content says Writer) are there in both cases."""

def is_problem(status: str) -> bool:
    """The status counts against a run (read in part, failed, unreadable)."""

def is_document(path: Optional[bytes], data: Any) -> bool:
    """True for an OLE2 compound file holding a "StarWriterDocument" stream."""

def check_charset(charset: str) -> None:
    """Raises ValueError for a character set the host does not know."""

def convert_shard(entries: List[Tuple[int, bytes, bytes, bool, Optional[str], Optional[str]]],
                  output: bytes, charset: str, extended: bool, jobs: int, timeout: int,
                  max_memory: int) -> Tuple[bytes, str, List[str], List[bool], List[Optional[str]]]:
    """Converts a batch at once with the host library's batch engine, in
    worker processes (at least one) under the timeout, the interpreter lock
    released. entries are (kind, name, path, from_directory, status, reason):
    kind 0 a path to search, 1 an input found by the caller, 2 one it settled
    (status and reason; not converted); 0 does not go with 2. Returns the
    shard's JSONL lines, the manifest lines (output names the shard where an
    input has a line in it), and per input its status, whether it has a line
    and its SHA-256."""

class Batch:
    """A batch run by the host library's batch engine on a thread of its own;
    next() gives each input's result in input order, the interpreter lock
    released while it waits. Freeing it stops the run once the documents
    under way are done."""

    def __init__(self, inputs: List[bytes], charset: str, extended: bool, page_styles: bool,
                 jobs: int, timeout: int, max_memory: int, layout: int) -> None: ...

    def next(self) -> Optional[Tuple[bytes, str, Optional[str], List[str], bytes, str,
                                     Optional[int], Optional[int], Optional[str]]]:
        """(path, status, reason, warnings, output, manifest line, size, mtime,
        sha256), or None after the last input."""

class Walk:
    """The host library's input walk (sdwhost_walk_*), the one a batch makes;
    take() gives the next inputs, the interpreter lock released while the
    walk searches. excluded: (path, reason) pairs passed over."""

    def __init__(self, paths: List[bytes], files_from: Optional[bytes], separator: str,
                 excluded: List[Tuple[bytes, str]]) -> None: ...

    def take(self, count: int) -> List[Tuple[str, str, bool, str, Optional[str], Optional[str],
                                             bool, Optional[int], Optional[int], bool]]:
        """Up to count inputs as (name, path, from_directory, folder, status,
        reason, unsearchable, size, mtime_ns, standard_input); [] after the
        last. Raises RuntimeError, after the inputs before it, when the list
        cannot be read to its end."""
