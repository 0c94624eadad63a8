# SPDX-License-Identifier: MIT
"""What the filter delivered for one document, as Python values."""

from __future__ import annotations

import base64
import json
import os
from dataclasses import dataclass, field
import re
from collections import deque
from typing import Any, Dict, List, Optional, Tuple, Union

from . import _core

# The properties that sdwcat's JSON lists under "userFields".
_USER_FIELD = "userField"

Count = Union[int, str, None]


@dataclass(frozen=True)
class Version:
    """One entry of the version history; any part may be missing. With
    extended delivery, ``author`` saved it and ``date_time`` is the full ISO
    8601 stamp."""

    text: Optional[str]
    comment: Optional[str]
    date: Optional[str]
    author: Optional[str] = None
    date_time: Optional[str] = None


@dataclass(frozen=True)
class Statistics:
    """The document's own statistics record: numbers, or the delivered text
    when it is not a number, or None when absent."""

    pages: Count
    words: Count
    characters: Count


@dataclass(frozen=True)
class Span:
    """An embedded text: a header, a footer, a footnote or another text the
    document holds apart from its body.

    ``kind`` says what it is ("header", "footer", "footnote", "endnote",
    "frame", "comment", or "embedded" where nothing tells); ``anchor`` is where it
    stands in the body, (paragraph index, character offset), or None;
    ``text`` its paragraphs joined by newlines. The other fields are those of
    sdwcat's JSON: ``part`` ("pageStyles" or "body"), ``tag``, ``object``
    (its id, kind and the 21 info fields, or None), ``reference`` (1, 2 or
    None) and ``closed_by_host``.
    """

    kind: str
    anchor: Optional[Tuple[int, int]]
    text: str
    paragraphs: List[str]
    part: str
    tag: int
    object: Optional[Dict[str, Any]]
    reference: Optional[int]
    closed_by_host: bool


def json_name(name: str) -> tuple:
    """A file name as JSON holds it: (readable, lossless). A name is bytes,
    JSON text is UTF-8: a name that is not valid UTF-8 (its str holds the
    escapes of the bytes that are not part of a valid sequence) is readable
    with each such byte as U+FFFD, and given losslessly as the base64 of its
    bytes; lossless is None for a valid name."""
    if not any("\udc80" <= c <= "\udcff" for c in name):
        return name, None
    readable = "".join("\ufffd" if "\udc80" <= c <= "\udcff" else c for c in name)
    return readable, base64.b64encode(os.fsencode(name)).decode("ascii")


_WHOLE_NUMBER = re.compile(r"-?[0-9]+")
_INT64 = range(-(2**63), 2**63)

# What the object kinds and reference kinds of spans stand for.
_HEADER_OBJECT, _FOOTER_OBJECT = 14, 22
_FRAME_OBJECT = getattr(_core, "OBJECT_TEXT_FRAME", None)
_COMMENT_OBJECT = getattr(_core, "OBJECT_COMMENT", None)
_FOOTNOTE_REFERENCE, _ENDNOTE_REFERENCE = 1, 2


def _count(text: Optional[str]) -> Count:
    """A count delivered as decimal text: a number unless it does not parse
    (as a 64-bit whole number), then the text itself."""
    if text is None:
        return None
    if _WHOLE_NUMBER.fullmatch(text) and int(text) in _INT64:
        return int(text)
    return text


def _properties(delivered: list) -> Dict[str, Any]:
    properties: Dict[str, Any] = {}
    user_fields: List[str] = []
    for _, name, value in delivered:
        if name == _USER_FIELD:
            user_fields.append(value)
        else:
            properties[name] = value
    properties["userFields"] = user_fields
    return properties


def span_kind(raw: Dict[str, Any]) -> str:
    """What a span is: a footnote or an endnote by its reference, a header, a
    footer or a text frame by its object, else "embedded"."""
    if raw["reference"] == _FOOTNOTE_REFERENCE:
        return "footnote"
    if raw["reference"] == _ENDNOTE_REFERENCE:
        return "endnote"
    owner = raw["object"]
    if owner is not None:
        if owner["kind"] == _HEADER_OBJECT:
            return "header"
        if owner["kind"] == _FOOTER_OBJECT:
            return "footer"
        if _FRAME_OBJECT is not None and owner["kind"] == _FRAME_OBJECT:
            return "frame"
        if _COMMENT_OBJECT is not None and owner["kind"] == _COMMENT_OBJECT:
            return "comment"
    return "embedded"


def _span(raw: Dict[str, Any]) -> Span:
    anchor = raw.get("anchor")
    return Span(
        kind=span_kind(raw),
        anchor=tuple(anchor) if anchor is not None else None,
        text="\n".join(raw["paragraphs"]),
        paragraphs=list(raw["paragraphs"]),
        part=raw["part"],
        tag=raw["tag"],
        object=raw["object"],
        reference=raw["reference"],
        closed_by_host=raw["closedByHost"],
    )


def _span_json(raw: Dict[str, Any], extended: bool) -> Dict[str, Any]:
    """A span as sdwcat's JSON holds it; with extended delivery it says what
    it is and where it stands."""
    item: Dict[str, Any] = {"tag": raw["tag"]}
    if extended:
        item["type"] = span_kind(raw)
        anchor = raw.get("anchor")
        item["anchor"] = {"paragraph": anchor[0], "offset": anchor[1]} if anchor else None
        if raw.get("comment") is not None:
            item["comment"] = raw["comment"]
    for key in ("part", "object", "reference", "closedByHost", "paragraphs"):
        item[key] = raw[key]
    return item


def _version_json(version: Version, extended: bool) -> Dict[str, Any]:
    item = {"text": version.text, "comment": version.comment, "date": version.date}
    if extended:
        item["author"] = version.author
        item["dateTime"] = version.date_time
    return item


def _metadata(raw: Dict[str, Any]) -> Dict[str, Any]:
    """The metadata object of sdwcat's JSON, under the names of ODF's meta.xml
    and Dublin Core; every key is there, None where the document does not say."""
    delivered = raw["metadata"]
    first: Dict[int, str] = {}
    for tag, _, value in raw["properties"]:
        first.setdefault(tag, value)
    template = None
    if any(delivered[key] is not None for key in ("templateName", "templateFile", "templateDate")):
        template = {"name": delivered["templateName"], "file": delivered["templateFile"],
                    "date": delivered["templateDate"]}
    pages, words, characters = raw["statistics"]
    return {
        "dc:title": first.get(_core.PROP_TITLE),
        "dc:subject": first.get(_core.PROP_SUBJECT),
        "dc:description": first.get(_core.PROP_COMMENT),
        "meta:keyword": first.get(_core.PROP_KEYWORDS),
        "meta:initial-creator": first.get(_core.PROP_CREATION_AUTHOR),
        "dc:creator": first.get(_core.PROP_CHANGE_AUTHOR),
        "meta:creation-date": delivered["creationDate"],
        "dc:date": delivered["changeDate"],
        "meta:print-date": delivered["printDate"],
        "meta:printed-by": delivered["printedBy"],
        "meta:editing-duration": delivered["editingDuration"],
        "meta:editing-cycles": _count(first.get(_core.PROP_REVISION)),
        "meta:template": template,
        "meta:user-defined": [{"name": name, "value": value} for name, value in delivered["userFields"]],
        "meta:document-statistic": {"pages": _count(pages), "words": _count(words),
                                    "characters": _count(characters)},
    }


@dataclass
class Document:
    """A converted StarOffice Writer document.

    ``paragraphs`` is the body, one string per paragraph; ``text`` the
    document as sdwcat's text format writes it (the body, one paragraph a
    line, then each page-style text as a block after a blank line, unless
    ``page_styles=False`` was asked for); ``properties`` the document
    information by sdwcat's names (``title``, ``creationAuthor``, ...,
    ``userFields``); ``versions``, ``statistics``, ``spans`` and ``warnings``
    as their classes say; ``metadata`` the office metadata names
    (``dc:title``, ...) where the converter delivers them, else None.
    ``status`` is sdwcat's: "converted", "converted with warnings" when
    there are warnings, or "read in part" when some of the document could not
    be read (a broken stream, a file that changed while it was read): the
    text is what could be read and a warning says where reading stopped. ``to_json()`` gives sdwcat's JSON object of the
    document.
    """

    path: Optional[str]
    paragraphs: List[str]
    page_style_paragraphs: List[str]
    spans: List[Span]
    properties: Dict[str, Any]
    versions: List[Version]
    statistics: Statistics
    warnings: List[str]
    charset: str
    status: str = "converted"
    metadata: Optional[Dict[str, Any]] = None
    page_styles: bool = True
    _json: Dict[str, Any] = field(default_factory=dict, repr=False, compare=False)
    _raw: Dict[str, Any] = field(default_factory=dict, repr=False, compare=False)
    _text: Optional[str] = field(default=None, repr=False, compare=False)

    @property
    def text(self) -> str:
        if self._text is None:
            self._text = document_text(self._raw, self.page_styles, self.metadata is not None)
        return self._text

    def to_dict(self) -> Dict[str, Any]:
        """sdwcat's JSON object of the document, as Python values."""
        return json.loads(self.to_json())

    def to_json(self) -> str:
        """sdwcat's JSON object of the document, on one line (as --format jsonl
        writes it, without the newline)."""
        return json.dumps(self._json, ensure_ascii=False, separators=(",", ":"))


# The body paragraphs the text of extended delivery holds back, waiting for
# the marks of their notes, as sdwcat's text format does.
_HELD_PARAGRAPHS = 1024
_HELD_BYTES = 1 << 20


def _lines(lines: List[str]) -> str:
    return "".join(line + "\n" for line in lines)


def _page_style_blocks(raw: Dict[str, Any]) -> str:
    blocks = [raw["pageStyleParagraphs"]] if raw["pageStyleParagraphs"] else []
    blocks += [s["paragraphs"] for s in raw["spans"] if s["part"] == "pageStyles" and s["paragraphs"]]
    return "".join("\n" + _lines(block) for block in blocks)


def _extended_body_text(raw: Dict[str, Any]) -> str:
    """The body as sdwcat's text format writes it with extended delivery: its
    own paragraphs, the text of each frame where the frame stands, each
    footnote's and endnote's mark ("[1]", numbered in order) at its anchor,
    and the notes after the body, after a blank line, each with its mark. A
    mark goes into one of the last paragraphs held back; one whose paragraph
    is no longer held goes at the end of the oldest held."""
    spans = {span["tag"]: span for span in raw["spans"]}
    body = iter(raw["paragraphs"])
    span_lines = {tag: iter(span["paragraphs"]) for tag, span in spans.items()}
    out: List[str] = []
    held: deque = deque()  # [index, text, marks, bytes]
    held_bytes = 0
    notes: List[int] = []
    note_lines: Dict[int, List[str]] = {}

    def write_oldest() -> None:
        nonlocal held_bytes
        index, text, marks, size = held.popleft()
        marks.sort(key=lambda mark: mark[0])  # stable: marks at one place keep their order
        start = 0
        for at, mark in marks:
            out.append(text[start:at] + mark)
            start = at
        out.append(text[start:] + "\n")
        held_bytes -= size

    next_index = 0
    for kind, tag in raw["order"]:
        if kind == 0:
            text = next(body)
            size = len(text.encode("utf-8", "surrogatepass"))
            held.append([next_index, text, [], size])
            next_index += 1
            held_bytes += size
            while len(held) > _HELD_PARAGRAPHS or (len(held) > 1 and held_bytes > _HELD_BYTES):
                write_oldest()
            continue
        span = spans[tag]
        is_note = span["reference"] is not None or span_kind(span) == "comment"
        if kind == 1:
            if not is_note:
                continue
            mark = f"[{len(notes) + 1}]"
            notes.append(tag)
            anchor = span.get("anchor")
            if not held:
                out.append(mark + "\n")  # no paragraph to stand in
                continue
            for paragraph in held:
                if anchor is not None and paragraph[0] == anchor[0]:
                    paragraph[2].append((min(anchor[1], len(paragraph[1])), mark))
                    break
            else:
                held[0][2].append((len(held[0][1]), mark))
            continue
        text = next(span_lines[tag])
        if is_note:
            note_lines.setdefault(tag, []).append(text)
        elif span_kind(span) == "frame":
            while held:
                write_oldest()
            out.append(text + "\n")
    while held:
        write_oldest()
    if notes:
        out.append("\n")
        for number, tag in enumerate(notes, 1):
            lines = note_lines.get(tag, [])
            if not lines:
                out.append(f"[{number}]\n")
                continue
            out.append(f"[{number}]" + (" " if lines[0] else "") + lines[0] + "\n")
            out.extend(line + "\n" for line in lines[1:])
    return "".join(out)


def document_text(raw: Dict[str, Any], page_styles: bool, extended: bool) -> str:
    """The document as sdwcat's text format writes it: the body, one paragraph
    a line, then each page-style text as a block after a blank line (unless
    page_styles is false)."""
    body = _extended_body_text(raw) if extended else _lines(raw["paragraphs"])
    return body + (_page_style_blocks(raw) if page_styles else "")


def document_status(raw: Dict[str, Any]) -> str:
    """The status of a converted document, as sdwcat's manifest and JSON name it."""
    if raw["readInPart"]:
        return "read in part"
    return "converted with warnings" if raw["warnings"] else "converted"


def build_document(name: Optional[str], raw: Dict[str, Any], page_styles: bool) -> Document:
    """The Document of a successful conversion by the extension."""
    statistics = Statistics(*(_count(text) for text in raw["statistics"]))
    versions = [Version(*entry) for entry in raw["versions"]]
    properties = _properties(raw["properties"])
    spans = [_span(span) for span in raw["spans"]]
    # The host gives the extended parts when extended delivery was asked for.
    extended = raw.get("metadata") is not None
    metadata = _metadata(raw) if extended else None
    readable, lossless = json_name(name if name is not None else "-")
    as_json: Dict[str, Any] = {"file": readable}
    if lossless is not None:
        as_json["fileBytes"] = lossless
    as_json["properties"] = dict(properties)
    if extended:
        as_json["metadata"] = metadata
    as_json.update({
        "versions": [_version_json(v, extended) for v in versions],
        "statistics": {
            "pages": statistics.pages,
            "words": statistics.words,
            "characters": statistics.characters,
        },
        "paragraphs": raw["paragraphs"],
        "pageStyleParagraphs": raw["pageStyleParagraphs"],
        "spans": [_span_json(span, extended) for span in raw["spans"]],
    })
    if extended:
        # What the host read of the storage itself: pictures, precise
        # stamps, the summary information's other items.
        as_json.update(raw["storage"])
    as_json.update({
        "warnings": raw["warnings"],
        "status": document_status(raw),
    })
    return Document(
        path=name,
        paragraphs=raw["paragraphs"],
        page_style_paragraphs=raw["pageStyleParagraphs"],
        spans=spans,
        properties=properties,
        versions=versions,
        statistics=statistics,
        warnings=raw["warnings"],
        charset=raw["charset"],
        status=as_json["status"],
        metadata=metadata,
        page_styles=page_styles,
        _json=as_json,
        _raw=raw,
    )
