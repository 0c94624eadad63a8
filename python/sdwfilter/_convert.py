# SPDX-License-Identifier: MIT
"""One document converted by the extension: the source told apart by type
(a path, a buffer, a binary file object) and a failure raised as the
exception convert() documents."""

from __future__ import annotations

import errno
import io
import os
from typing import Any, BinaryIO, Optional, Tuple, Union

from . import _core
from ._errors import DamagedFile, Error, NotADocument, RefusedByFilter

Source = Union[str, "os.PathLike[Any]", bytes, bytearray, memoryview, BinaryIO]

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


def resolve(source: Source) -> Tuple[Optional[str], Optional[bytes], Any]:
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


def convert_held(source: Source, charset: str, extended: bool,
                 page_styles: bool) -> Tuple[Optional[str], Any]:
    """(name, held): the document's name, and what the extension holds of its
    conversion (a _core.Converted); raises for a document not converted."""
    if type(source) is str:  # the common case, in one call, without the checks of resolve
        name = source
        held, failure = _core.convert_file(source, charset, extended, page_styles)
    else:
        name, path, data = resolve(source)
        held = _core.convert(path, data, path if data is None else _named(name), charset,
                             extended, page_styles)
        failure = held.failure
    if failure is not None:
        kind, cause = failure
        if kind == "unreadable":
            raise OSError(errno.EIO, cause, name)
        if kind == "out-of-memory":
            raise MemoryError(f"{name}: {cause}" if name else cause)
        raise _ERRORS[kind](name, cause)
    return name, held


def _named(name: Optional[str]) -> Optional[bytes]:
    return os.fsencode(name) if name is not None else None
