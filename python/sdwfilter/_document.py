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
    "1.", "IV.", "•"; and ``runs`` of bold or italic characters where it has any:
    ``start``, ``end`` and ``bold`` or ``italic`` True) and tables (``rows`` of ``cells``, each with its ``column``
    and its own ``blocks``); ``sections`` the body's sections (``name``,
    ``level``, and the paragraphs from ``firstParagraph`` up to
    ``endParagraph``), likewise.

    Two documents are equal when their content is: the same JSON object
    (but for the name they were read under) and the same text.
    """

    __slots__ = ("_path", "_paragraphs", "_page_style_paragraphs", "_spans", "_properties",
                 "_versions", "_statistics", "_warnings", "_charset", "_status", "_extended",
                 "_page_styles", "_json", "_text", "_metadata", "_blocks", "_sections")

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        raise TypeError("a Document is made by sdwfilter.convert()")

    @property
    def path(self) -> Optional[str]:
        """The name the document was read under (None for a buffer)."""
        return self._path

    @property
    def paragraphs(self) -> List[str]:
        return self._paragraphs

    @property
    def page_style_paragraphs(self) -> List[str]:
        return self._page_style_paragraphs

    @property
    def spans(self) -> List[Span]:
        return self._spans

    @property
    def properties(self) -> Dict[str, Any]:
        return self._properties

    @property
    def versions(self) -> List[Version]:
        return self._versions

    @property
    def statistics(self) -> Statistics:
        return self._statistics

    @property
    def warnings(self) -> List[str]:
        return self._warnings

    @property
    def charset(self) -> str:
        return self._charset

    @property
    def status(self) -> str:
        return self._status

    @property
    def page_styles(self) -> bool:
        return self._page_styles

    @property
    def metadata(self) -> Optional[Dict[str, Any]]:
        if self._metadata is None and self._extended:
            self._metadata = json.loads(self._json).get("metadata")
        return self._metadata

    @property
    def blocks(self) -> Optional[List[Dict[str, Any]]]:
        if self._blocks is None and self._extended:
            self._blocks = json.loads(self._json).get("blocks")
        return self._blocks

    @property
    def sections(self) -> Optional[List[Dict[str, Any]]]:
        if self._sections is None and self._extended:
            self._sections = json.loads(self._json).get("sections")
        return self._sections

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
        return _duration(self._stamp("meta:editing-duration") or self._properties.get("editingTime"))

    @property
    def revision(self) -> Optional[int]:
        return _count(self._properties.get("revision"))

    @property
    def text(self) -> str:
        return self._text

    def to_dict(self) -> Dict[str, Any]:
        """sdwcat's JSON object of the document, as Python values."""
        return json.loads(self._json)

    def to_json(self) -> str:
        """sdwcat's JSON object of the document, on one line (as --format jsonl
        writes it, without the newline)."""
        return self._json

    def _stamp(self, key: str) -> Optional[str]:
        metadata = self.metadata
        return metadata.get(key) if metadata else None

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Document):
            return NotImplemented
        return self._text == other._text and _content(self._json) == _content(other._json)

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        return (f"<sdwfilter.Document {self._path or '(buffer)'!r}: {self._status}, "
                f"{len(self._paragraphs)} paragraphs, {len(self._spans)} spans>")


def build_document(name: Optional[str], raw: Dict[str, Any], page_styles: bool,
                   extended: bool) -> Document:
    """The Document of a successful conversion by the extension: the model
    from the host's, the JSON and the text as the host library renders them."""
    document = object.__new__(Document)
    document._path = name
    document._paragraphs = raw["paragraphs"]
    document._page_style_paragraphs = raw["pageStyleParagraphs"]
    document._spans = [_span(span) for span in raw["spans"]]
    document._properties = _properties(raw["properties"])
    document._versions = [Version(text, comment, date, author, _when(date_time))
                          for text, comment, date, author, date_time in raw["versions"]]
    document._statistics = Statistics(*(_count(text) for text in raw["statistics"]))
    document._warnings = raw["warnings"]
    document._charset = raw["charset"]
    document._status = raw["status"]
    document._extended = extended
    document._page_styles = page_styles
    document._json = raw["json"][:-1]  # without the newline
    document._text = raw["text"]
    document._metadata = None
    document._blocks = None
    document._sections = None
    return document
