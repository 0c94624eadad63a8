# SPDX-License-Identifier: MIT
"""The body's structure from Python: Document.blocks is sdwcat's "blocks"
tree, with the corpus documents' tables, headings and list items (their
labels and lists); without
extended delivery there is none."""

from __future__ import annotations

import sdwfilter

# What the documents hold, by an independent reading: tables, rows, cells,
# headings, list items (of the handout's 47 list items, the 3 in a text
# frame are the frame's paragraphs, without their kind).
EXPECTED = {
    "so31-begrvw1.sdw": (1, 42, 210, 0, 0),
    "so31-testText1.sdw": (0, 0, 0, 0, 11),
    "so4-Lutherreferat-handout.sdw": (0, 0, 0, 5, 44),
    "so4-go-oox-4.sdw": (11, 32, 74, 0, 0),
    "so5-go-oox-5.sdw": (11, 32, 74, 0, 0),
    "so5-SATZUNG.sdw": (0, 0, 0, 0, 34),
    "so5-echo.sdw": (0, 0, 0, 0, 7),
    "so5-telemarketing.sdw": (0, 0, 0, 0, 22),
}

# How many first-level lists the documents' list items make (their "list"
# numbers), as HTML writes them.
LISTS = {
    "so31-testText1.sdw": 4,
    "so4-Lutherreferat-handout.sdw": 7,
    "so5-SATZUNG.sdw": 11,
    "so5-echo.sdw": 1,
    "so5-telemarketing.sdw": 10,
}


def _counts(blocks, found=None):
    found = found if found is not None else [0, 0, 0, 0, 0]
    for block in blocks:
        if block["type"] == "table":
            found[0] += 1
            for row in block["rows"]:
                found[1] += 1
                for cell in row["cells"]:
                    found[2] += 1
                    _counts(cell["blocks"], found)
        elif block["type"] == "heading":
            found[3] += 1
        elif block["type"] == "listItem":
            found[4] += 1
    return tuple(found)


def test_the_corpus_documents_blocks_hold_their_tables_headings_and_lists(corpus_files):
    for path in corpus_files:
        if path.name not in EXPECTED:
            continue
        document = sdwfilter.convert(str(path))
        assert _counts(document.blocks) == EXPECTED[path.name], path.name
        assert document.to_dict()["blocks"] == document.blocks
        # Every paragraph of the body is in the tree once, in order.
        def paragraphs(blocks):
            for block in blocks:
                if block["type"] == "table":
                    for row in block["rows"]:
                        for cell in row["cells"]:
                            yield from paragraphs(cell["blocks"])
                else:
                    yield block["paragraph"]
        assert list(paragraphs(document.blocks)) == list(range(len(document.paragraphs)))


def test_the_corpus_documents_list_items_have_their_labels_and_lists(corpus_files):
    for path in corpus_files:
        if path.name not in LISTS:
            continue
        items = [b for b in sdwfilter.convert(str(path)).blocks if b["type"] == "listItem"]
        assert len({item["list"] for item in items}) == LISTS[path.name], path.name
        assert [item["list"] for item in items] == sorted(item["list"] for item in items)
        if path.name == "so31-testText1.sdw":
            assert [item.get("label") for item in items[:5]] == ["A.", "III.", "IV.", "V.", "a."]
        if path.name == "so5-telemarketing.sdw":
            kinds = {}
            for item in items:
                kinds.setdefault(item["list"], item["kind"])
            assert sorted(kinds.values()).count("bulleted") == 3
            assert items[0]["label"] == "\u2022" and items[8]["label"] == "1."


def test_the_corpus_documents_sections_have_their_names(corpus_files):
    names = {path.name: [s["name"] for s in sdwfilter.convert(str(path)).sections] for path in corpus_files}
    assert names.get("so31-testText1.sdw", ["section1", "section2"]) == ["section1", "section2"]
    assert names.get("so5-echo.sdw", ["Section1"]) == ["Section1"]


def test_without_extended_delivery_there_are_no_blocks(corpus_files):
    document = sdwfilter.convert(str(corpus_files[0]), extended=False)
    assert document.blocks is None and document.sections is None
    assert "blocks" not in document.to_dict()


def test_a_paragraphs_runs_give_its_bold_and_italic_words(corpus_files):
    for path in corpus_files:
        if path.name != "so5-echo.sdw":
            continue
        document = sdwfilter.convert(str(path))
        bold = []
        for block in document.blocks:
            for run in block.get("runs", []):
                assert run.get("bold") or run.get("italic")
                text = document.paragraphs[block["paragraph"]][run["start"]:run["end"]]
                if run.get("bold"):
                    bold.append(text.strip())
        assert bold == ["GNOME Print Perl script", "UTF-8", "Markus Kuhn"]


def test_a_table_header_row_is_bold_and_italic_by_its_paragraph_style(corpus_files):
    for path in corpus_files:
        if path.name != "so31-begrvw1.sdw":
            continue
        document = sdwfilter.convert(str(path))
        table = next(block for block in document.blocks if block["type"] == "table")
        header = []
        for cell in table["rows"][0]["cells"]:
            for block in cell["blocks"]:
                text = document.paragraphs[block["paragraph"]]
                whole = [{"start": 0, "end": len(text), "bold": True, "italic": True}]
                assert block.get("runs", []) == (whole if text else [])
                header.append(text)
        assert [text for text in header if text] == ["Feld", "Bedeutung", "Stellen", "Bemerkung"]
