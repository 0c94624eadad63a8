# The extension behind sdwfilter; the package's functions are its interface.
from typing import Any, Dict, Optional

def convert(path: Optional[bytes], data: Any, charset: str) -> Dict[str, Any]:
    """Converts the document at path (the file system's bytes) or in data (a
    buffer). The dict holds the model, with "error" None, or "error" set to
    (kind, cause) when it failed: kind is "unreadable", "not-a-document",
    "damaged", "refused" or "host"."""

def is_document(path: Optional[bytes], data: Any) -> bool:
    """True for an OLE2 compound file holding a "StarWriterDocument" stream."""
