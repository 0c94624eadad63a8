# SPDX-License-Identifier: MIT
"""sdwfilter.convert against sdwcat: every kind of source, every corpus
document, the text format and the character set."""

from __future__ import annotations

import io
import json
import os
from pathlib import Path

import pytest

import sdwfilter
from conftest import sdwcat_json, sdwcat_text


class _Named:
    """An os.PathLike that is not a pathlib.Path."""

    def __init__(self, path: str) -> None:
        self._path = path

    def __fspath__(self) -> str:
        return self._path


PATH_KINDS = {
    "str": str,
    "bytes, decoded": lambda path: os.fsdecode(os.fsencode(path)),
    "pathlib": Path,
    "pathlike": _Named,
    "pathlike of bytes": lambda path: _Named(os.fsencode(path)),
}

BUFFER_KINDS = {
    "bytes": bytes,
    "bytearray": bytearray,
    "memoryview": memoryview,
    "BytesIO": io.BytesIO,
}


MODES = ["extended", "classic"]


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("kind", PATH_KINDS)
def test_every_kind_of_path_gives_sdwcats_json(documents, kind, mode):
    path = str(documents / "letter.sdw")
    document = sdwfilter.convert(PATH_KINDS[kind](path), extended=mode == "extended")
    assert json.loads(document.to_json()) == sdwcat_json(path, mode=mode)[0]
    assert document.path == path


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("kind", BUFFER_KINDS)
def test_every_kind_of_buffer_gives_sdwcats_json_of_standard_input(documents, kind, mode):
    data = (documents / "letter.sdw").read_bytes()
    document = sdwfilter.convert(BUFFER_KINDS[kind](data), extended=mode == "extended")
    assert json.loads(document.to_json()) == sdwcat_json("-", input=data, mode=mode)[0]
    assert document.path is None


def test_a_name_that_is_not_utf8_is_given_as_sdwcat_gives_it(documents, tmp_path):
    odd = os.path.join(os.fsencode(tmp_path), b"Br\xe9sil.sdw")
    with open(odd, "wb") as file:
        file.write((documents / "letter.sdw").read_bytes())
    reference = sdwcat_json(os.fsdecode(odd))[0]
    assert reference["file"].endswith("Br\ufffdsil.sdw") and "fileBytes" in reference
    for source in (_Named(odd), os.fsdecode(odd)):
        assert json.loads(sdwfilter.convert(source).to_json()) == reference


def test_a_file_object_is_named_by_its_file(documents):
    path = str(documents / "letter.sdw")
    with open(path, "rb") as file:
        document = sdwfilter.convert(file)
    assert json.loads(document.to_json()) == sdwcat_json(path)[0]
    with open(path, "r") as text_file, pytest.raises(TypeError):
        sdwfilter.convert(text_file)
    with pytest.raises(TypeError):
        sdwfilter.convert(12)


@pytest.mark.parametrize("mode", MODES)
def test_every_corpus_document_gives_sdwcats_json_and_text(corpus_files, mode):
    names = [str(path) for path in corpus_files]
    expected = sdwcat_json(*names, mode=mode)
    assert len(expected) == len(names)
    extended = mode == "extended"
    for name, reference in zip(names, expected):
        document = sdwfilter.convert(name, extended=extended)
        assert json.loads(document.to_json()) == reference, name
        assert document.to_dict() == reference
        assert document.text == sdwcat_text(name, mode=mode), name
        without = sdwfilter.convert(name, page_styles=False, extended=extended)
        assert without.text == sdwcat_text("--no-page-styles", name, mode=mode), name
        # The same from its bytes, but for the name.
        from_bytes = json.loads(sdwfilter.convert(Path(name).read_bytes(), extended=extended).to_json())
        assert from_bytes == dict(reference, file="-")


def test_extended_delivery_names_what_the_document_says(corpus_files):
    by_name = {path.name: str(path) for path in corpus_files}
    satzung = sdwfilter.convert(by_name["so5-SATZUNG.sdw"])
    assert satzung.metadata["meta:template"]["name"] == "Normal.dot"
    assert sdwfilter.convert(by_name["so5-SATZUNG.sdw"], extended=False).metadata is None
    oox = sdwfilter.convert(by_name["so5-go-oox-5.sdw"])
    assert all(field["name"] for field in oox.metadata["meta:user-defined"])
    anchored = sdwfilter.convert(by_name["so5-testAnchor.sdw"])
    frames = [span for span in anchored.spans if span.kind == "frame"]
    assert frames and frames[0].text == "Une textbox" and frames[0].anchor is not None


def test_the_documents_parts_are_those_of_the_json(documents):
    document = sdwfilter.convert(documents / "letter.sdw", extended=False)
    reference = sdwcat_json(str(documents / "letter.sdw"), mode="classic")[0]
    assert document.paragraphs == reference["paragraphs"]
    assert document.properties == reference["properties"]
    assert document.properties["title"] == "Letter to the Harbour Board"
    assert [{"text": v.text, "comment": v.comment, "date": v.date}
            for v in document.versions] == [{k: v[k] for k in ("text", "comment", "date")}
                                            for v in reference["versions"]]
    assert document.statistics == sdwfilter.Statistics(pages=1, words=97, characters=381)
    assert [s.text for s in document.spans] == [
        "Lindqvist Boatyard\tSkeppsbron 4, Marstrand",
        "Page 1 of 1",
    ]
    assert [(s.kind, s.anchor, s.part) for s in document.spans] == [
        ("header", None, "pageStyles"), ("footer", None, "pageStyles")]
    assert document.warnings == []
    assert document.charset == "windows-1252"


def test_charset_and_its_warning(documents):
    path = str(documents / "cafe.sdw")
    latin = sdwfilter.convert(path)
    assert latin.paragraphs == ["caf\u00e9 \ufffd"]
    assert latin.warnings == ["1 byte not in windows-1252, shown as U+FFFD"]
    greek = sdwfilter.convert(path, charset="ISO-8859-7")
    assert json.loads(greek.to_json()) == sdwcat_json("--charset", "ISO-8859-7", path)[0]
    assert greek.paragraphs == ["caf\u03b9 \u0081"]
    with pytest.raises(ValueError):
        sdwfilter.convert(path, charset="NO-SUCH-CHARSET")


def test_a_document_read_in_part_says_so(documents):
    path = str(documents / "broken-chain.sdw")
    document = sdwfilter.convert(path)
    assert document.status == "read in part"
    assert any("reading StarWriterDocument stopped" in warning for warning in document.warnings)
    assert 0 < len(document.paragraphs) < 110
    assert json.loads(document.to_json()) == sdwcat_json(path)[0]
    assert sdwfilter.convert(documents / "letter.sdw").status == "converted"
    assert sdwfilter.convert(documents / "cafe.sdw").status == "converted with warnings"


def test_is_document_by_content(documents):
    letter = documents / "letter.sdw"
    renamed = documents / "RECOVERED.000"
    renamed.write_bytes(letter.read_bytes())
    assert sdwfilter.is_document(letter)
    assert sdwfilter.is_document(str(renamed))
    assert sdwfilter.is_document(letter.read_bytes())
    assert sdwfilter.is_document(io.BytesIO(letter.read_bytes()))
    for name in ("empty.sdw", "random.sdw", "workbook.sdw", "truncated.sdw", "missing.sdw"):
        assert not sdwfilter.is_document(documents / name), name


def test_python_m_sdwfilter_writes_sdwcats_json_lines(documents, corpus_files):
    import subprocess
    import sys

    names = [str(documents / "letter.sdw")] + [str(path) for path in corpus_files]
    for mode, option in (("extended", []), ("classic", ["--no-extended"])):
        run = subprocess.run([sys.executable, "-m", "sdwfilter", *option, *names], capture_output=True)
        assert run.returncode == 0, run.stderr
        lines = [json.loads(line) for line in run.stdout.decode().splitlines()]
        assert lines == sdwcat_json(*names, mode=mode)

    bad = str(documents / "random.sdw")
    failed = subprocess.run([sys.executable, "-m", "sdwfilter", bad, names[0]], capture_output=True)
    assert failed.returncode == 1
    assert len(failed.stdout.splitlines()) == 1
    assert f"{bad}: not an OLE2 compound file" in failed.stderr.decode()
    missing = str(documents / "missing.sdw")
    gone = subprocess.run([sys.executable, "-m", "sdwfilter", missing], capture_output=True)
    assert gone.returncode == 1 and gone.stderr.decode() == f"sdwfilter: {missing}: No such file or directory\n"

    # A reader that goes away ends the run with one message, no traceback.
    reader = subprocess.Popen([sys.executable, "-m", "sdwfilter", *names * 40], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
    reader.stdout.readline()
    reader.stdout.close()
    assert reader.wait() == 1
    assert reader.stderr.read().decode() == "sdwfilter: cannot write to standard output: the pipe is closed\n"
