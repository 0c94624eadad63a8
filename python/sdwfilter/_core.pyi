# SPDX-License-Identifier: MIT
# The extension behind sdwfilter; the package's functions are its interface.
from typing import Any, Dict, Optional

host_version: str
PROP_TITLE: int
PROP_SUBJECT: int
PROP_COMMENT: int
PROP_KEYWORDS: int
PROP_CREATION_AUTHOR: int
PROP_CHANGE_AUTHOR: int
PROP_REVISION: int

def convert(path: Optional[bytes], data: Any, charset: str, extended: bool) -> Dict[str, Any]:
    """Converts the document at path (the file system's bytes) or in data (a
    buffer) with the host library. The dict holds the model with "error"
    None, or "error" set to (kind, cause) when it was not converted: kind is
    "unreadable", "not-a-document", "damaged", "refused", "out-of-memory" or
    "host". "warnings", "charset", "readInPart" (converted, but some of it
    could not be read) and "markedAsWriter" (not converted, but its name or
    content says Writer) are there in both cases."""

def is_document(path: Optional[bytes], data: Any) -> bool:
    """True for an OLE2 compound file holding a "StarWriterDocument" stream."""

def check_charset(charset: str) -> None:
    """Raises ValueError for a character set the host does not know."""
