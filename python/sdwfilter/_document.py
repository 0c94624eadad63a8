"""What the filter delivered for one document, as Python values."""

from __future__ import annotations

import base64
import json
import os
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional, Union

# The properties that sdwcat's JSON lists under "userFields".
_USER_FIELD = "userField"

Count = Union[int, str, None]


@dataclass(frozen=True)
class Version:
    """One entry of the version history; any part may be missing."""

    text: Optional[str]
    comment: Optional[str]
    date: Optional[str]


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
    "frame", or "embedded" where nothing tells); ``anchor`` is where it
    stands in the body, (paragraph index, character offset), or None;
    ``text`` its paragraphs joined by newlines. The other fields are those of
    sdwcat's JSON: ``part`` ("pageStyles" or "body"), ``tag``, ``object``
    (its id, kind and the 21 info fields, or None), ``reference`` (1, 2 or
    None) and ``closed_by_host``.
    """

    kind: str
    anchor: Optional[tuple]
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


def _count(text: Optional[str]) -> Count:
    if text is None:
        return None
    try:
        return int(text, 10)
    except ValueError:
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


def _span(raw: Dict[str, Any]) -> Span:
    anchor = raw.get("anchor")
    if isinstance(anchor, dict):
        anchor = (anchor.get("paragraph"), anchor.get("offset"))
    return Span(
        kind=raw.get("kind", "embedded"),
        anchor=anchor,
        text="\n".join(raw["paragraphs"]),
        paragraphs=list(raw["paragraphs"]),
        part=raw["part"],
        tag=raw["tag"],
        object=raw["object"],
        reference=raw["reference"],
        closed_by_host=raw["closedByHost"],
    )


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

    @property
    def text(self) -> str:
        lines = [paragraph + "\n" for paragraph in self.paragraphs]
        if self.page_styles:
            blocks = [self.page_style_paragraphs] if self.page_style_paragraphs else []
            blocks += [s.paragraphs for s in self.spans if s.part == "pageStyles" and s.paragraphs]
            for block in blocks:
                lines.append("\n")
                lines.extend(paragraph + "\n" for paragraph in block)
        return "".join(lines)

    def to_dict(self) -> Dict[str, Any]:
        """sdwcat's JSON object of the document, as Python values."""
        return json.loads(self.to_json())

    def to_json(self) -> str:
        """sdwcat's JSON object of the document, on one line (as --format jsonl
        writes it, without the newline)."""
        return json.dumps(self._json, ensure_ascii=False, separators=(",", ":"))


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
    readable, lossless = json_name(name if name is not None else "-")
    as_json: Dict[str, Any] = {"file": readable}
    if lossless is not None:
        as_json["fileBytes"] = lossless
    as_json.update({
        "properties": dict(properties),
        "versions": [{"text": v.text, "comment": v.comment, "date": v.date} for v in versions],
        "statistics": {
            "pages": statistics.pages,
            "words": statistics.words,
            "characters": statistics.characters,
        },
        "paragraphs": raw["paragraphs"],
        "pageStyleParagraphs": raw["pageStyleParagraphs"],
        "spans": raw["spans"],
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
        metadata=raw.get("metadata"),
        page_styles=page_styles,
        _json=as_json,
    )
