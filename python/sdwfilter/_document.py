# SPDX-License-Identifier: MIT
"""What the filter delivered for one document, as Python values."""

from __future__ import annotations

import json
import re
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional, Tuple, Union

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
    "frame", or "embedded" where nothing tells); ``anchor`` is where it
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
    _json: str = field(default="", repr=False, compare=False)
    _text: str = field(default="", repr=False, compare=False)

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


def build_document(name: Optional[str], raw: Dict[str, Any], page_styles: bool,
                   extended: bool) -> Document:
    """The Document of a successful conversion by the extension: the model
    from the host's, the JSON and the text as the host library renders them."""
    statistics = Statistics(*(_count(text) for text in raw["statistics"]))
    versions = [Version(*entry) for entry in raw["versions"]]
    line = raw["json"][:-1]  # without the newline
    # The host gives the extended parts when extended delivery was asked for.
    metadata = json.loads(line).get("metadata") if extended else None
    return Document(
        path=name,
        paragraphs=raw["paragraphs"],
        page_style_paragraphs=raw["pageStyleParagraphs"],
        spans=[_span(span) for span in raw["spans"]],
        properties=_properties(raw["properties"]),
        versions=versions,
        statistics=statistics,
        warnings=raw["warnings"],
        charset=raw["charset"],
        status=raw["status"],
        metadata=metadata,
        page_styles=page_styles,
        _json=line,
        _text=raw["text"],
    )
