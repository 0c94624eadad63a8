# SPDX-License-Identifier: MIT
"""Text and document properties of StarOffice Writer documents (.sdw, .vor).

    import sdwfilter
    document = sdwfilter.convert("letter.sdw")
    print(document.properties.get("title"), len(document.paragraphs))
    print(document.text)

``convert`` takes a path (``str`` or ``os.PathLike``; a path held as
``bytes`` is given as ``os.fsdecode(path)``), the document's contents
(``bytes``, ``bytearray``, ``memoryview`` or another buffer) or a binary file
object, and returns a :class:`Document`. Failures raise :class:`Error`
(:class:`NotADocument`, :class:`DamagedFile`, :class:`RefusedByFilter`), or
``OSError`` when the file cannot be opened. The interpreter lock is released
while a document converts, so threads convert documents in parallel; nothing
is shared between conversions.

Each document's warnings also go to the ``sdwfilter`` logger (level WARNING),
which has no handler of its own: configure ``logging`` to see them.

``convert_many(inputs, jobs=N)`` converts many documents in N worker
processes, each under a timeout, and yields their results in input order;
``convert_shard`` converts a batch at once into its JSONL lines and
manifest lines (see :mod:`sdwfilter._batch`).

``python3 -m sdwfilter FILE...`` writes each document's JSON on a line.
"""

from __future__ import annotations

import errno
import io
import logging
import os
from typing import Any, BinaryIO, Dict, Optional, Tuple, Union

from . import _core
from ._batch import BatchResult, Shard, convert_many, convert_shard
from ._document import Document, Span, Statistics, Version, build_document
from ._errors import DamagedFile, Error, NotADocument, RefusedByFilter
from ._walk import WalkEntry, walk

__all__ = [
    "__version__",
    "convert",
    "convert_many",
    "convert_shard",
    "is_document",
    "BatchResult",
    "Shard",
    "Document",
    "Span",
    "Statistics",
    "Version",
    "Error",
    "NotADocument",
    "DamagedFile",
    "RefusedByFilter",
    "walk",
    "WalkEntry",
]

Source = Union[str, "os.PathLike[Any]", bytes, bytearray, memoryview, BinaryIO]

# The package's version: the host library's, built with it.
__version__: str = _core.host_version

_log = logging.getLogger("sdwfilter")
_log.addHandler(logging.NullHandler())

_ERRORS = {
    "not-a-document": NotADocument,
    "damaged": DamagedFile,
    "refused": RefusedByFilter,
    "host": Error,
}


def _is_path(source: Any) -> bool:
    """Paths are told from contents by their type: a str or an os.PathLike
    is a path, bytes and other buffers are the document itself."""
    return isinstance(source, (str, os.PathLike))


def _open_check(path: bytes) -> None:
    """Raises the OSError a file that cannot be read gives (FileNotFoundError,
    PermissionError, IsADirectoryError), without reading from it: a FIFO is
    opened without waiting for a writer."""
    name = os.fsdecode(path)
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_CLOEXEC", 0))
    except OSError as error:
        raise type(error)(error.errno, error.strerror, name) from None
    try:
        if os.path.isdir(path):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), name)
    finally:
        os.close(fd)


def _resolve(source: Source) -> Tuple[Optional[str], Optional[bytes], Any]:
    """(name, path, data): the name the document is known by, and either its
    path in the file system's bytes or a buffer of its contents."""
    if _is_path(source):
        path = os.fsencode(source)
        return os.fsdecode(path), path, None
    if isinstance(source, io.TextIOBase):
        raise TypeError("sdwfilter reads binary file objects (open the file with 'rb')")
    if hasattr(source, "read"):
        data = source.read()
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError("sdwfilter reads binary file objects (open the file with 'rb')")
        name = getattr(source, "name", None)
        name = os.fsdecode(name) if isinstance(name, (str, bytes)) else None
        return name, None, data
    try:
        memoryview(source)
    except TypeError:
        raise TypeError(
            "source must be a path, a bytes-like buffer or a binary file object, not "
            + type(source).__name__
        ) from None
    return None, None, source


def _convert_raw(source: Source, charset: str, extended: bool,
                 page_styles: bool) -> Tuple[Optional[str], Dict[str, Any]]:
    name, path, data = _resolve(source)
    if path is not None:
        _open_check(path)
    as_named = os.fsencode(name) if name is not None else None
    return name, _core.convert(path, data, as_named, charset, extended, page_styles)


def convert(
    source: Source,
    *,
    charset: str = "auto",
    page_styles: bool = True,
    extended: bool = True,
) -> Document:
    """Converts one document and returns what the filter delivered.

    ``charset`` is the documents' 8-bit character set as iconv names it, or
    ``"auto"``: the set the document names in its header. ``page_styles``
    keeps the page styles' texts (headers and footers) in ``Document.text``.
    ``extended`` asks the filter for everything it can deliver (full time
    stamps, user-field names, templates, frame text) where it supports that.
    """
    name, raw = _convert_raw(source, charset, extended, page_styles)
    if raw["error"] is not None:
        kind, cause = raw["error"]
        if kind == "unreadable":
            raise OSError(errno.EIO, cause, name)
        if kind == "out-of-memory":
            raise MemoryError(f"{name}: {cause}" if name else cause)
        raise _ERRORS[kind](name, cause)
    document = build_document(name, raw, page_styles, extended)
    for warning in document.warnings:
        _log.warning("%s: warning: %s", name if name is not None else "-", warning)
    return document


def is_document(source: Source) -> bool:
    """True when the source is a StarOffice Writer document by its content: an
    OLE2 compound file holding a "StarWriterDocument" stream. Never raises for
    a file that cannot be read; it is not a document then."""
    try:
        name, path, data = _resolve(source)
    except OSError:
        return False
    return _core.is_document(path, data)
