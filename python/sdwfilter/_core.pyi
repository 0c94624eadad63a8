# SPDX-License-Identifier: MIT
# The extension behind sdwfilter; the package's functions are its interface.
from typing import Any, Dict, List, Optional, Tuple, Union

host_version: str

class Converted:
    """One conversion as the host library left it: its result and model, and
    the document's JSON and text as the library rendered them; each call
    makes the Python values of a part."""

    failure: Optional[Tuple[str, str]]
    """None for a converted document, else (kind, cause): kind is
    "unreadable", "not-a-document", "damaged", "refused", "out-of-memory" or
    "host"."""
    status: str  # sdwcat's
    read_in_part: bool  # converted, but some of it could not be read
    marked_as_writer: bool  # not converted, but its name or content says Writer
    charset: str
    warning_count: int
    paragraph_count: int
    span_count: int

    def warnings(self) -> List[str]: ...
    def json(self) -> str:
        """Its line of sdwcat --format jsonl, without the newline."""
    def text(self) -> str:
        """sdwcat --format text."""
    def properties(self) -> List[Tuple[int, str, Optional[str]]]: ...
    def versions(self) -> List[Tuple[Optional[str], ...]]: ...
    def statistics(self) -> Tuple[Optional[str], Optional[str], Optional[str]]: ...
    def paragraphs(self) -> List[str]: ...
    def page_style_paragraphs(self) -> List[str]: ...
    def spans(self) -> List[Dict[str, Any]]: ...

def convert(path: Optional[bytes], data: Any, name: Optional[bytes], charset: str, extended: bool,
            page_styles: bool) -> Converted:
    """Converts the document at path (the file system's bytes; read once,
    through its own descriptor) or in data (a buffer) with the host library,
    the interpreter lock released; name is what its JSON calls it (None:
    "-"). A path that cannot be opened raises the OSError open gives, a
    directory IsADirectoryError."""

def convert_file(path: str, charset: str, extended: bool,
                 page_styles: bool) -> Tuple[Converted, Optional[Tuple[str, str]]]:
    """convert(os.fsencode(path), None, os.fsencode(path), ...) and its
    failure, in one call: (Converted, Converted.failure)."""

def is_problem(status: str) -> bool:
    """The status counts against a run (read in part, failed, unreadable)."""

def is_document(path: Optional[bytes], data: Any) -> bool:
    """True for an OLE2 compound file holding a "StarWriterDocument" stream."""

def _str_of_utf8(text: bytes) -> str:
    """The str the module makes of a text the host wrote (as bytes.decode gives it, with
    "surrogateescape")."""

def check_charset(charset: str) -> None:
    """Raises ValueError for a character set the host does not know."""

def convert_shard(entries: List[Tuple[int, bytes, bytes, bool, Optional[str], Optional[str]]],
                  output: bytes, charset: str, extended: bool, jobs: int, timeout: int,
                  max_memory: int, lines_fd: int = -1, records_fd: int = -1,
                  keep_workers: bool = False) -> Tuple[Union[bytes, int], Union[str, int], List[str], List[bool],
                             List[Optional[str]]]:
    """Converts a batch at once with the host library's batch engine, in
    worker processes (at least one) under the timeout, the interpreter lock
    released. entries are (kind, name, path, from_directory, status, reason):
    kind 0 a path to search, 1 an input found by the caller, 2 one it settled
    (status and reason; not converted); 0 does not go with 2. Returns the
    shard's JSONL lines, the manifest lines (output names the shard where an
    input has a line in it), and per input its status, whether it has a line
    and its SHA-256. With lines_fd (records_fd), the lines (the manifest
    lines) are written to that open file as the results come instead, and
    their number of bytes is returned in their place; a failed write raises
    OSError. With keep_workers, the worker processes are kept for the next
    call that keeps them with the same settings (in this process, on a thread
    that lives), instead of started for each call."""

class Batch:
    """A batch run by the host library's batch engine on a thread of its own;
    take() gives the inputs' results in input order, the interpreter lock
    released while it waits. Freeing it stops the run once the documents
    under way are done."""

    def __init__(self, inputs: List[bytes], charset: str, extended: bool, page_styles: bool,
                 jobs: int, timeout: int, max_memory: int, layout: int,
                 manifest: bool) -> None: ...

    def take(self) -> List[Tuple[bytes, str, Optional[str], List[str], bytes, Optional[str],
                                 Optional[int], Optional[int], Optional[str]]]:
        """The results that are ready (waiting for the next), in input order:
        (path, status, reason, warnings, output, manifest line or None, size,
        mtime, sha256); an empty list after the last input."""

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
