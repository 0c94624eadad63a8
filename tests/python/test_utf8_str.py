# SPDX-License-Identifier: MIT
"""The module's str of a text the host wrote is the str CPython's own
decoder makes of it (bytes.decode("utf-8", "surrogateescape")): the same
characters, the same kind of str, for every width of character, runs of
ASCII around them cut at every length, and bytes that are not UTF-8."""

from __future__ import annotations

import random
import sys

import pytest

from sdwfilter import _core

# Characters of each width, at the edges of their ranges.
_CHARACTERS = ["\x00", "\x7f", "\x80", "é", "ÿ", "Ā", "߿", "ࠀ", "•", "\ufffd", "\uffff",
               "\U00010000", "𝄞", "\U0010ffff"]
# Byte sequences that are not UTF-8: a lone continuation byte, overlong
# forms, surrogates, beyond U+10FFFF, leads that start nothing, sequences cut
# short (also at the text's end).
_NOT_UTF8 = [b"\x80", b"\xbf", b"\xc0\xaf", b"\xc1\xbf", b"\xe0\x9f\xbf", b"\xed\xa0\x80",
             b"\xed\xbf\xbf", b"\xf0\x8f\xbf\xbf", b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80",
             b"\xff", b"\xc3", b"\xe2\x82", b"\xf0\x9d\x84", b"\xc3\x28", b"\xe2\x28\xa1"]


def _same(data: bytes) -> None:
    made = _core._str_of_utf8(data)
    expected = data.decode("utf-8", "surrogateescape")
    assert made == expected
    assert sys.getsizeof(made) == sys.getsizeof(expected)  # the same kind of str


@pytest.mark.parametrize("character", _CHARACTERS)
def test_a_character_among_ascii_runs_of_every_length(character):
    encoded = character.encode()
    for before in range(0, 140, 7):
        for after in (0, 1, 15, 16, 17, 63, 64, 65):
            _same(b"a" * before + encoded + b"z" * after)
            _same(b"a" * before + encoded * 20 + b"\xc3\xa9" + b"z" * after)


@pytest.mark.parametrize("wrong", _NOT_UTF8)
def test_bytes_that_are_not_utf8_are_kept_as_surrogate_escapes(wrong):
    for before in (0, 5, 31, 32, 64, 100):
        _same(b"b" * before + wrong)
        _same(b"b" * before + wrong + "•".encode() + b"c" * 70)


def test_texts_of_random_pieces():
    pieces = [character.encode() for character in _CHARACTERS] + _NOT_UTF8 + [b"x" * 40]
    chooser = random.Random(22)
    for _ in range(3000):
        _same(b"".join(chooser.choice(pieces) for _ in range(chooser.randrange(0, 30))))
