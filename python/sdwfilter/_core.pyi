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

def render_line(path: bytes, name: bytes, from_directory: bool, charset: str,
                extended: bool) -> Tuple[str, str, Optional[str], List[str]]:
    """The input's line of sdwcat --format jsonl ("" for none), its status,
    the reason it failed (or None) and its warnings."""

def manifest_line(path: bytes, size: Optional[int], mtime: Optional[int], sha256: Optional[str],
                  status: str, reason: Optional[str], warnings: List[str],
                  output: Optional[bytes]) -> str:
    """The input's line of sdwcat --manifest, with the newline."""

def is_problem(status: str) -> bool:
    """The status counts against a run (read in part, failed, unreadable)."""

def is_document(path: Optional[bytes], data: Any) -> bool:
    """True for an OLE2 compound file holding a "StarWriterDocument" stream."""

def check_charset(charset: str) -> None:
    """Raises ValueError for a character set the host does not know."""
