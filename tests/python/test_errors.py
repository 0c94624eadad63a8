# SPDX-License-Identifier: MIT
"""Each failure raises its own exception, naming the document and giving the
cause in sdwcat's words."""

from __future__ import annotations

import errno

import pytest

import sdwfilter
from conftest import run_sdwcat

CASES = [
    ("empty.sdw", sdwfilter.NotADocument, "empty file, not an OLE2 compound file"),
    ("random.sdw", sdwfilter.NotADocument, "not an OLE2 compound file"),
    ("workbook.sdw", sdwfilter.NotADocument,
     "not a StarOffice Writer document (no StarWriterDocument stream)"),
    ("truncated.sdw", sdwfilter.DamagedFile, "damaged OLE2 compound file ("),
    ("refused.sdw", sdwfilter.DamagedFile,
     "damaged OLE2 compound file (directory entry 3 \"SfxDocumentInfo\" has an invalid type, 7)"),
]


@pytest.mark.parametrize("name, exception, cause", CASES)
def test_each_bad_document_raises_its_exception(documents, name, exception, cause):
    path = str(documents / name)
    with pytest.raises(exception) as raised:
        sdwfilter.convert(path)
    error = raised.value
    assert isinstance(error, sdwfilter.Error)
    assert error.path == path
    assert error.cause.startswith(cause)
    # The cause is sdwcat's, word for word.
    assert f"sdwcat: {path}: {error.cause}\n" in run_sdwcat(path).stderr.decode()
    assert str(error) == f"{path}: {error.cause}"

    data = (documents / name).read_bytes()
    if data:  # an empty bytes object is a path
        with pytest.raises(exception) as from_bytes:
            sdwfilter.convert(bytearray(data))
        assert from_bytes.value.path is None
        assert from_bytes.value.cause.startswith(cause)


def test_the_exceptions_form_one_family():
    for exception in (sdwfilter.NotADocument, sdwfilter.DamagedFile, sdwfilter.RefusedByFilter):
        assert issubclass(exception, sdwfilter.Error)
    assert issubclass(sdwfilter.Error, Exception)


def test_files_that_cannot_be_opened_raise_oserror(documents, tmp_path):
    with pytest.raises(FileNotFoundError) as missing:
        sdwfilter.convert(documents / "missing.sdw")
    assert missing.value.errno == errno.ENOENT
    assert missing.value.filename == str(documents / "missing.sdw")
    with pytest.raises(IsADirectoryError):
        sdwfilter.convert(tmp_path)
    locked = tmp_path / "locked.sdw"
    locked.write_bytes((documents / "letter.sdw").read_bytes())
    locked.chmod(0)
    try:
        if not _can_read(locked):
            with pytest.raises(PermissionError):
                sdwfilter.convert(locked)
    finally:
        locked.chmod(0o644)


def _can_read(path) -> bool:
    try:
        with open(path, "rb"):
            return True
    except PermissionError:
        return False
