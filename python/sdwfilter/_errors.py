# SPDX-License-Identifier: MIT
"""The exceptions of sdwfilter: every failure names the document and the cause."""

from __future__ import annotations

from typing import Optional


class Error(Exception):
    """A document could not be converted.

    ``path`` is the document's name as it was given (``None`` for a buffer or
    a file object without a name); ``cause`` says what was wrong, in the
    words sdwcat uses for it.
    """

    def __init__(self, path: Optional[str], cause: str) -> None:
        super().__init__(path, cause)
        self.path = path
        self.cause = cause

    def __str__(self) -> str:
        return f"{self.path}: {self.cause}" if self.path is not None else self.cause


class NotADocument(Error):
    """The source is not a StarOffice Writer document: not an OLE2 compound
    file at all, or one without a "StarWriterDocument" stream."""


class DamagedFile(Error):
    """The source starts as an OLE2 compound file, but its directory or
    allocation tables cannot be read."""


class RefusedByFilter(Error):
    """The filter refused the document (a stream entry point answered a
    failure status)."""


class ConversionFailed(Error):
    """An input of a batch (sdwfilter.convert_many) gave no document:
    ``status`` is its status ("failed", "unreadable" or "passed over"),
    ``cause`` the reason its worker gave ("not an OLE2 compound file",
    "worker killed by signal 11", "timed out after 60 s", ...)."""

    def __init__(self, path: Optional[str], cause: str, status: str = "failed") -> None:
        super().__init__(path, cause)
        self.status = status
