# SPDX-License-Identifier: MIT
"""What the filter delivered for one document, as Python values."""

from __future__ import annotations

import datetime
import json
import re
from dataclasses import dataclass
from typing import Any, Dict, List, Optional, Tuple, Union

# The properties that sdwcat's JSON lists under "userFields".
_USER_FIELD = "userField"

# A date-time of the document: a datetime, or a date where the document
# gives no valid time. The document says nothing of its time zone, so both
# are naive.
When = Union[datetime.datetime, datetime.date]


@dataclass(frozen=True)
class Version:
    """One entry of the version history; any part may be missing. ``date``
    is the date as the filter delivers it (MM/DD/YY); with extended
    delivery, ``author`` saved it and ``date_time`` is when (a datetime)."""

    text: Optional[str]
    comment: Optional[str]
    date: Optional[str]
    author: Optional[str] = None
    date_time: Optional[When] = None


@dataclass(frozen=True)
class Statistics:
    """The document's own statistics record: each count an int, or None when
    the document gives none (or gives one that is not a number)."""

    pages: Optional[int]
    words: Optional[int]
    characters: Optional[int]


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


_WHOLE_NUMBER = re.compile(r"-?[0-9]+")
_INT64 = range(-(2**63), 2**63)
_DURATION = re.compile(r"P(?:(\d+)D)?T?(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?")
_CLOCK = re.compile(r"(\d+):(\d\d):(\d\d)")


def _count(text: Optional[str]) -> Optional[int]:
    """A count delivered as decimal text, as a number; None when there is
    none or it does not parse (as a 64-bit whole number)."""
    if text is None or not _WHOLE_NUMBER.fullmatch(text) or int(text) not in _INT64:
        return None
    return int(text)


def _when(stamp: Optional[str]) -> Optional[When]:
    """An ISO 8601 stamp of the host (YYYY-MM-DDTHH:MM:SS, or the date
    alone) as a datetime or a date; None when there is none."""
    if not stamp:
        return None
    try:
        if "T" in stamp:
            return datetime.datetime.fromisoformat(stamp)
        return datetime.date.fromisoformat(stamp)
    except ValueError:
        return None


def _duration(text: Optional[str]) -> Optional[datetime.timedelta]:
    """An editing time: an ISO 8601 duration (PT1H35M0S) or a clock time
    (01:35:00), as a timedelta."""
    if not text:
        return None
    clock = _CLOCK.fullmatch(text)
    if clock:
        hours, minutes, seconds = (int(part) for part in clock.groups())
        return datetime.timedelta(hours=hours, minutes=minutes, seconds=seconds)
    iso = _DURATION.fullmatch(text)
    if iso and text not in ("P", "PT"):
        days, hours, minutes, seconds = (int(part or 0) for part in iso.groups())
        return datetime.timedelta(days=days, hours=hours, minutes=minutes, seconds=seconds)
    return None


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
    return Span(
        kind=raw["type"],
        anchor=tuple(anchor) if anchor is not None else None,
        text="\n".join(raw["paragraphs"]),
        paragraphs=list(raw["paragraphs"]),
        part=raw["part"],
        tag=raw["tag"],
        object=raw["object"],
        reference=raw["reference"],
        closed_by_host=raw["closedByHost"],
    )


def _content(line: str) -> Dict[str, Any]:
    """The JSON object without the name it was read under."""
    content = json.loads(line)
    content.pop("file", None)
    content.pop("fileBytes", None)
    return content


class Document:
    """A converted StarOffice Writer document; sdwfilter.convert() makes it.

    ``paragraphs`` is the body, one string per paragraph; ``text`` the
    document as sdwcat's text format writes it (the body, one paragraph a
    line, then each page-style text as a block after a blank line, unless
    ``page_styles=False`` was asked for); ``properties`` the document
    information by sdwcat's names (``title``, ``creationAuthor``, ...,
    ``userFields``), as the texts the filter delivered; ``versions``,
    ``statistics``, ``spans`` and ``warnings`` as their classes say;
    ``metadata`` the office metadata names (``dc:title``, ...) where the
    converter delivers them (extended delivery), else None. ``created``,
    ``changed``, ``printed`` are when the document says that happened (a
    datetime, a date where it gives no valid time, None where it does not
    say; with extended delivery), ``editing_time`` how long it was edited (a
    timedelta) and ``revision`` how often it was saved (an int), or None.

    ``status`` is sdwcat's: "converted", "converted with warnings" when
    there are warnings, or "read in part" when some of the document could not
    be read (a broken stream, a file that changed while it was read): the
    text is what could be read and a warning says where reading stopped.
    ``to_json()`` gives sdwcat's JSON object of the document.

    ``blocks`` (with extended delivery, else None) is the body as a tree, as
    sdwcat's JSON gives it: paragraphs (``type`` "paragraph", "heading" or
    "listItem", ``paragraph`` their index in ``paragraphs``, ``style``,
    ``level``; a list item also ``list``, the list it belongs to, 1, 2, ...,
    and as far as the document says ``kind`` "numbered" or "bulleted",
    ``number``, ``format`` ("1", "a", "A", "i", "I") and ``label`` as shown,
    "1.", "IV.", "•"; and ``runs`` of bold, italic or underlined characters where it
    has any: ``start``, ``end`` and ``bold``, ``italic`` or ``underline`` True) and tables (``rows`` of ``cells``, each with its ``column``
    and its own ``blocks``); ``sections`` the body's sections (``name``,
    ``level``, and the paragraphs from ``firstParagraph`` up to
    ``endParagraph``), likewise.

    Two documents are equal when their content is: the same JSON object
    (but for the name they were read under) and the same text.
    """

    __slots__ = ("_held", "_path", "_extended", "_page_styles", "_paragraphs",
                 "_page_style_paragraphs", "_spans", "_properties", "_versions", "_statistics",
                 "_warnings", "_json", "_text", "_parsed")

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        raise TypeError("a Document is made by sdwfilter.convert()")

    # Each part is made from what the host holds the first time it is asked
    # for, and kept.

    @property
    def path(self) -> Optional[str]:
        """The name the document was read under (None for a buffer)."""
        return self._path

    @property
    def paragraphs(self) -> List[str]:
        if self._paragraphs is None:
            self._paragraphs = self._held.paragraphs()
        return self._paragraphs

    @property
    def page_style_paragraphs(self) -> List[str]:
        if self._page_style_paragraphs is None:
            self._page_style_paragraphs = self._held.page_style_paragraphs()
        return self._page_style_paragraphs

    @property
    def spans(self) -> List[Span]:
        if self._spans is None:
            self._spans = [_span(span) for span in self._held.spans()]
        return self._spans

    @property
    def properties(self) -> Dict[str, Any]:
        if self._properties is None:
            self._properties = _properties(self._held.properties())
        return self._properties

    @property
    def versions(self) -> List[Version]:
        if self._versions is None:
            self._versions = [Version(text, comment, date, author, _when(date_time))
                              for text, comment, date, author, date_time
                              in self._held.versions()]
        return self._versions

    @property
    def statistics(self) -> Statistics:
        if self._statistics is None:
            self._statistics = Statistics(*(_count(text) for text in self._held.statistics()))
        return self._statistics

    @property
    def warnings(self) -> List[str]:
        if self._warnings is None:
            self._warnings = self._held.warnings()
        return self._warnings

    @property
    def charset(self) -> str:
        return self._held.charset

    @property
    def status(self) -> str:
        return self._held.status

    @property
    def page_styles(self) -> bool:
        return self._page_styles

    @property
    def metadata(self) -> Optional[Dict[str, Any]]:
        return self._part("metadata")

    @property
    def blocks(self) -> Optional[List[Dict[str, Any]]]:
        return self._part("blocks")

    @property
    def sections(self) -> Optional[List[Dict[str, Any]]]:
        return self._part("sections")

    @property
    def created(self) -> Optional[When]:
        return _when(self._stamp("meta:creation-date"))

    @property
    def changed(self) -> Optional[When]:
        return _when(self._stamp("dc:date"))

    @property
    def printed(self) -> Optional[When]:
        return _when(self._stamp("meta:print-date"))

    @property
    def editing_time(self) -> Optional[datetime.timedelta]:
        return _duration(self._stamp("meta:editing-duration") or self.properties.get("editingTime"))

    @property
    def revision(self) -> Optional[int]:
        return _count(self.properties.get("revision"))

    @property
    def text(self) -> str:
        if self._text is None:
            self._text = self._held.text()
        return self._text

    def to_dict(self) -> Dict[str, Any]:
        """sdwcat's JSON object of the document, as Python values."""
        return json.loads(self.to_json())

    def to_json(self) -> str:
        """sdwcat's JSON object of the document, on one line (as --format jsonl
        writes it, without the newline)."""
        if self._json is None:
            self._json = self._held.json()
        return self._json

    def _part(self, key: str) -> Any:
        """A part of the JSON object that only extended delivery gives."""
        if not self._extended:
            return None
        if self._parsed is None:
            self._parsed = json.loads(self.to_json())
        return self._parsed.get(key)

    def _stamp(self, key: str) -> Optional[str]:
        metadata = self.metadata
        return metadata.get(key) if metadata else None

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Document):
            return NotImplemented
        return self.text == other.text and _content(self.to_json()) == _content(other.to_json())

    __hash__ = None  # type: ignore[assignment]

    # A pickled Document carries every part as Python values (the host's
    # result stays in the process that converted it).
    def __getstate__(self) -> Dict[str, Any]:
        return {"path": self._path, "extended": self._extended, "page_styles": self._page_styles,
                "paragraphs": self.paragraphs, "page_style_paragraphs": self.page_style_paragraphs,
                "spans": self.spans, "properties": self.properties, "versions": self.versions,
                "statistics": self.statistics, "warnings": self.warnings, "json": self.to_json(),
                "text": self.text, "status": self.status, "charset": self.charset}

    def __setstate__(self, state: Dict[str, Any]) -> None:
        self._held = _Unpickled(state["status"], state["charset"], len(state["paragraphs"]),
                                len(state["spans"]))
        self._path = state["path"]
        self._extended = state["extended"]
        self._page_styles = state["page_styles"]
        self._paragraphs = state["paragraphs"]
        self._page_style_paragraphs = state["page_style_paragraphs"]
        self._spans = state["spans"]
        self._properties = state["properties"]
        self._versions = state["versions"]
        self._statistics = state["statistics"]
        self._warnings = state["warnings"]
        self._json = state["json"]
        self._text = state["text"]
        self._parsed = None

    def __repr__(self) -> str:
        return (f"<sdwfilter.Document {self._path or '(buffer)'!r}: {self.status}, "
                f"{self._held.paragraph_count} paragraphs, {self._held.span_count} spans>")


class _Unpickled:
    """What an unpickled Document holds besides its parts."""

    __slots__ = ("status", "charset", "paragraph_count", "span_count")

    def __init__(self, status: str, charset: str, paragraph_count: int, span_count: int) -> None:
        self.status = status
        self.charset = charset
        self.paragraph_count = paragraph_count
        self.span_count = span_count


def build_document(name: Optional[str], held: Any, page_styles: bool,
                   extended: bool) -> Document:
    """The Document of a successful conversion by the extension, holding what
    the host gave (held: the extension's Converted): the model, the JSON and
    the text as the host library rendered them."""
    document = object.__new__(Document)
    document._held = held
    document._path = name
    document._extended = extended
    document._page_styles = page_styles
    document._paragraphs = None
    document._page_style_paragraphs = None
    document._spans = None
    document._properties = None
    document._versions = None
    document._statistics = None
    document._warnings = None
    document._json = None
    document._text = None
    document._parsed = None
    return document
