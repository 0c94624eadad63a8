# SPDX-License-Identifier: MIT
"""What a Python user expects of a Document: no internals in its constructor
or repr, equality by content, dates as datetime values and counts as int or
None, paths and contents told apart by type, __version__, and the sdwfilter
logger for warnings."""

from __future__ import annotations

import copy
import datetime
import logging
import os
import pickle
import subprocess
import sys

import pytest

import sdwfilter
from conftest import run_sdwcat


def test_a_document_is_made_by_convert_and_shows_no_internals(documents):
    with pytest.raises(TypeError):
        sdwfilter.Document()
    path = str(documents / "letter.sdw")
    document = sdwfilter.convert(path)
    shown = repr(document)
    assert shown == f"<sdwfilter.Document {path!r}: converted, 10 paragraphs, 2 spans>"
    assert "_json" not in shown and "Marstrand" not in shown
    with pytest.raises(AttributeError):
        document.paragraphs = []


def test_documents_are_equal_when_their_content_is(documents):
    path = documents / "letter.sdw"
    from_file = sdwfilter.convert(path)
    assert from_file == sdwfilter.convert(path.read_bytes())  # read under another name
    assert from_file == sdwfilter.convert(str(path))
    assert from_file != sdwfilter.convert(path, page_styles=False)  # another text
    assert from_file != sdwfilter.convert(path, extended=False)
    assert from_file != sdwfilter.convert(documents / "controls.sdw")
    assert from_file != "letter"
    with pytest.raises(TypeError):
        hash(from_file)


def test_a_document_pickles_and_copies_with_its_content(documents):
    document = sdwfilter.convert(documents / "letter.sdw")
    for copied in (pickle.loads(pickle.dumps(document)), copy.copy(document),
                   copy.deepcopy(document)):
        assert copied == document and repr(copied) == repr(document)
        assert (copied.spans, copied.versions, copied.properties, copied.created, copied.charset) == (
            document.spans, document.versions, document.properties, document.created,
            document.charset)


def test_dates_are_datetime_values_and_counts_int_or_none(documents):
    letter = sdwfilter.convert(documents / "letter.sdw")
    assert letter.created == datetime.datetime(1999, 4, 12, 9, 15, 0)
    assert letter.changed == datetime.datetime(1999, 4, 14, 16, 30, 22)
    assert letter.printed == datetime.datetime(1999, 4, 15, 8, 0, 0)
    assert letter.created.tzinfo is None  # the document names no time zone
    assert letter.editing_time == datetime.timedelta(hours=1, minutes=35)
    assert letter.revision == 3
    assert letter.versions[0].date_time == datetime.datetime(1999, 4, 12, 10, 20, 30)
    assert letter.statistics == sdwfilter.Statistics(pages=1, words=97, characters=381)
    classic = sdwfilter.convert(documents / "letter.sdw", extended=False)
    assert classic.created is None and classic.versions[0].date_time is None
    assert classic.editing_time == datetime.timedelta(hours=1, minutes=35)  # as 01:35:00
    assert classic.revision == 3


def test_contents_and_paths_are_told_apart_by_type(documents):
    with pytest.raises(sdwfilter.NotADocument, match="empty file"):
        sdwfilter.convert(b"")
    with pytest.raises(sdwfilter.NotADocument, match="not an OLE2 compound file"):
        sdwfilter.convert(os.fsencode(documents / "letter.sdw"))  # bytes are contents
    assert not sdwfilter.is_document(b"")
    assert not sdwfilter.is_document(os.fsencode(documents / "letter.sdw"))
    letter = (documents / "letter.sdw").read_bytes()
    assert sdwfilter.convert(letter).paragraphs == sdwfilter.convert(documents / "letter.sdw").paragraphs
    with pytest.raises(FileNotFoundError):
        sdwfilter.convert(str(documents / "missing.sdw"))


def test_the_version_is_the_libraries(documents):
    assert run_sdwcat("--version").stdout.decode() == f"sdwcat {sdwfilter.__version__}\n"


def test_warnings_go_to_the_sdwfilter_logger(documents, caplog):
    path = str(documents / "cafe.sdw")
    with caplog.at_level(logging.WARNING, logger="sdwfilter"):
        document = sdwfilter.convert(path)
    assert [(record.name, record.levelno, record.getMessage()) for record in caplog.records] == [
        ("sdwfilter", logging.WARNING, f"{path}: warning: {document.warnings[0]}")]
    # Unconfigured, the logger writes nothing anywhere.
    quiet = subprocess.run([sys.executable, "-c", "import sys, sdwfilter; sdwfilter.convert(sys.argv[1])",
                            path], capture_output=True)
    assert quiet.returncode == 0 and quiet.stderr == b""
    command = subprocess.run([sys.executable, "-m", "sdwfilter", path], capture_output=True)
    assert command.stderr.decode() == f"sdwfilter: {path}: warning: {document.warnings[0]}\n"


# Ways a program listens to the sdwfilter logger (set up after the import),
# and what each then sees of the document's one warning.
_LISTENERS = {
    "a handler on the root": ("logging.basicConfig(stream=sys.stdout, format='%(message)s')",
                              "{warning}\n", ""),
    "a handler on sdwfilter": ("h = logging.StreamHandler(sys.stdout); "
                               "h.setFormatter(logging.Formatter('%(message)s')); "
                               "logging.getLogger('sdwfilter').addHandler(h)", "{warning}\n", ""),
    "no handler at all (the last resort)": ("logging.getLogger('sdwfilter').handlers.clear()", "",
                                            "{warning}\n"),
    "a filter on sdwfilter": ("logging.getLogger('sdwfilter').addFilter("
                              "lambda r: print('filtered', r.getMessage()) or True)",
                              "filtered {warning}\n", ""),
    "a record factory": ("f = logging.getLogRecordFactory(); logging.setLogRecordFactory("
                         "lambda *a, **k: print('made') or f(*a, **k))", "made\n", ""),
    "a NullHandler of its own": ("class Seen(logging.NullHandler):\n"
                                 " def handle(self, record): print('seen', record.getMessage())\n"
                                 "logging.getLogger().addHandler(Seen())", "seen {warning}\n", ""),
    "a root handler the logger does not reach": (
        "logging.basicConfig(stream=sys.stdout); logging.getLogger('sdwfilter').propagate = False",
        "", ""),
}


@pytest.mark.parametrize("listener", _LISTENERS)
def test_a_warning_reaches_whatever_listens_and_nothing_else(documents, listener):
    setup, out, err = _LISTENERS[listener]
    path = str(documents / "cafe.sdw")
    warning = f"{path}: warning: {sdwfilter.convert(path).warnings[0]}"
    program = f"import logging, sys, sdwfilter\n{setup}\nsdwfilter.convert(sys.argv[1])\n"
    seen = subprocess.run([sys.executable, "-c", program, path], capture_output=True, text=True)
    assert (seen.returncode, seen.stdout, seen.stderr) == (
        0, out.format(warning=warning), err.format(warning=warning))
