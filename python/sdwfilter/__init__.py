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
is shared between conversions. A Document holds what the host library gave
(its model, its JSON and text as the library rendered them) and makes the
Python values of a part the first time it is asked for.

Each document's warnings also go to the ``sdwfilter`` logger (level WARNING),
which has no handler of its own: configure ``logging`` to see them.

``convert_many(inputs, jobs=N)`` converts many documents in N worker
processes, each under a timeout, and yields their results in input order
(each result's ``document`` is what ``convert`` gives for its input);
``convert_shard`` converts a batch at once into its JSONL lines and
manifest lines (see :mod:`sdwfilter._batch`).

``python3 -m sdwfilter FILE...`` writes each document's JSON on a line.
"""

from __future__ import annotations

import logging
from typing import Optional

from . import _core
from ._batch import BatchResult, Shard, convert_many, convert_shard
from ._convert import Source, convert_held, resolve
from ._document import Document, Span, Statistics, Version, build_document
from ._errors import ConversionFailed, DamagedFile, Error, NotADocument, RefusedByFilter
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
    "ConversionFailed",
    "walk",
    "WalkEntry",
]

# The package's version: the host library's, built with it.
__version__: str = _core.host_version

_log = logging.getLogger("sdwfilter")
_log.addHandler(logging.NullHandler())


def _heard() -> bool:
    """A warning logged now reaches something: a handler other than a
    NullHandler on the logger or on an ancestor its records go up to, the
    last-resort handler (no handler at all), a filter on the logger, or a
    logger or record factory of the program's own. Else logging it would
    make a record (about 5 us) for nobody, and it is left unmade."""
    if (type(_log) is not logging.Logger or _log.filters
            or logging.getLogRecordFactory() is not logging.LogRecord):
        return True
    found = 0
    logger: Optional[logging.Logger] = _log
    while logger is not None:
        for handler in logger.handlers:
            if type(handler) is not logging.NullHandler:
                return True
            found += 1
        logger = logger.parent if logger.propagate else None
    return found == 0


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
    name, held = convert_held(source, charset, extended, page_styles)
    document = build_document(name, held, page_styles, extended)
    if held.warning_count and _log.isEnabledFor(logging.WARNING) and _heard():
        for warning in document.warnings:
            _log.warning("%s: warning: %s", name if name is not None else "-", warning)
    return document


def is_document(source: Source) -> bool:
    """True when the source is a StarOffice Writer document by its content: an
    OLE2 compound file holding a "StarWriterDocument" stream. Never raises for
    a file that cannot be read; it is not a document then."""
    try:
        name, path, data = resolve(source)
    except OSError:
        return False
    return _core.is_document(path, data)
