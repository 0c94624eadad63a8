// SPDX-License-Identifier: MIT
#include "render/markup_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "render/last_sixteen.h"

namespace sdwhost {

namespace {

// The code point of the UTF-8 sequence at text[at] and its length; a byte
// that begins no valid sequence is U+FFFD of length 1.
char32_t DecodeAt(std::string_view text, size_t at, size_t *length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    *length = 1;
    if (lead < 0x80) return lead;
    size_t extra = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    if (text.size() - at <= extra) return 0xFFFD;
    for (size_t i = 1; i <= extra; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        code = code << 6 | (next & 0x3F);
    }
    *length = extra + 1;
    return code;
}

bool AllowedInHtml(char32_t code) {
    if (code == '\t' || code == '\n') return true;
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) return false;
    return code <= 0x10FFFF;
}

bool IsAsciiPunctuation(unsigned char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// A format: which ASCII bytes it writes otherwise than as they are
// (Special, and Specials for sixteen at a time), and how it writes them.
struct Html {
    static bool Special(unsigned char c) {
        return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || c == '&' || c == '<' ||
               c == '>' || c == '"' || c == '\'';
    }
    static void Ascii(std::string &out, char c) {
        switch (c) {
            case '&':
                out.append("&amp;", 5);
                break;
            case '<':
                out.append("&lt;", 4);
                break;
            case '>':
                out.append("&gt;", 4);
                break;
            case '"':
                out.append("&quot;", 6);
                break;
            case '\'':
                out.append("&#39;", 5);
                break;
            default:
                out += c;
        }
    }
#if defined(__SSE2__)
    // The bytes below 20 but tab and line feed, DEL, & < > " ' (and, since
    // they compare as negative, the bytes above ASCII, which the caller
    // tells apart). Fewer steps find a few more: 22 23 26 27 as those
    // ORed with 05 that give 27, 3C to 3F as those ORed with 02 that give
    // 3E (# = ? are then looked at and written as they are).
    static __m128i Specials(__m128i bytes) {
        const auto is = [&bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        const __m128i controls = _mm_andnot_si128(_mm_or_si128(is('\t'), is('\n')),
                                                  _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
        const __m128i quotes =
            _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x05)), _mm_set1_epi8(0x27));
        const __m128i angles =
            _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3E));
        return _mm_or_si128(_mm_or_si128(controls, is(0x7F)), _mm_or_si128(quotes, angles));
    }
#endif
};

struct Markdown {
    static bool Special(unsigned char c) {
        return (c < 0x20 && c != '\t') || c == 0x7F || IsAsciiPunctuation(c);
    }
    static void Ascii(std::string &out, char c) {
        if (c == '\n' || c == '\r') {
            out += ' ';
            return;
        }
        if (IsAsciiPunctuation(static_cast<unsigned char>(c))) out += '\\';
        out += c;
    }
#if defined(__SSE2__)
    // Every byte but space, tab, digits and letters.
    static __m128i Specials(__m128i bytes) {
        const auto within = [](__m128i b, char low, char high) {
            return _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(low - 1))),
                                 _mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(high + 1))));
        };
        const __m128i letters = within(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i plain = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
                                           _mm_or_si128(within(bytes, '0', '9'), letters));
        return _mm_andnot_si128(plain, _mm_set1_epi8(-1));
    }
#endif
};

#if defined(__SSE2__)
// The bytes of the sixteen that need a look, as bits: the format's special
// ASCII characters, and the bytes above ASCII that are not part of a
// two-byte sequence HTML allows wholly within the sixteen (lead C2 to DF,
// then a continuation byte; after C2 not one of the C1 controls, 80 to 9F).
// Without branches: which sixteen hold accented letters is not foreseeable.
template <class Format>
[[gnu::always_inline]] inline unsigned ToLookAt(__m128i bytes) {
    // Compared as signed bytes: above ASCII is below zero, C2 to DF is -62
    // to -33, 80 to BF below -64, 80 to 9F below -96.
    const __m128i high = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
    const __m128i continuations = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));
    const __m128i leads = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)));
    const __m128i c1 = _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC2))),
                                     _mm_srli_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-96)), 1));
    // A continuation after no lead, a lead before no continuation, any
    // other byte above ASCII, C2 before a C1 control.
    const __m128i odd =
        _mm_or_si128(_mm_or_si128(_mm_andnot_si128(_mm_slli_si128(leads, 1), continuations),
                                  _mm_andnot_si128(_mm_srli_si128(continuations, 1), leads)),
                     _mm_or_si128(_mm_andnot_si128(_mm_or_si128(leads, continuations), high), c1));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(high, Format::Specials(bytes)), odd)));
}

// Where the first byte from at that needs a look stands, or the text's end:
// sixteen bytes at a time, the last few as the end of the text's last
// sixteen with those before at taken as spaces (a text shorter than sixteen
// bytes byte by byte). A
// lead byte that ends the sixteen goes on into the next; a byte above ASCII
// found may still begin a sequence that is appended as it is.
template <class Format>
size_t NextToLookAt(const char *data, size_t size, size_t at) {
    for (const size_t limit = size - 16; size >= 16 && at <= limit;) {
        const unsigned look =
            ToLookAt<Format>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at)));
        if (look == 0) {
            at += 16;
            continue;
        }
        const unsigned char last = static_cast<unsigned char>(data[at + 15]);
        if (look == 0x8000 && last >= 0xC2 && last <= 0xDF) {
            at += 15;
            continue;
        }
        return at + static_cast<unsigned>(__builtin_ctz(look));
    }
    if (at == size) return size;
    if (size >= 16) {
        const unsigned look = ToLookAt<Format>(LastSixteenFrom(data, at, size));
        return look == 0 ? size : size - 16 + static_cast<unsigned>(__builtin_ctz(look));
    }
    while (at < size) {
        const unsigned char c = static_cast<unsigned char>(data[at]);
        if (c >= 0x80 || Format::Special(c)) break;
        ++at;
    }
    return at;
}
#else
template <class Format>
size_t NextToLookAt(const char *data, size_t size, size_t at) {
    while (at < size) {
        const unsigned char c = static_cast<unsigned char>(data[at]);
        if (c >= 0x80 || Format::Special(c)) break;
        ++at;
    }
    return at;
}
#endif

// A sequence HTML allows above ASCII is appended with the stretch around
// it; any other character the scan stops at ends the stretch and is written
// as the format writes it, or as U+FFFD.
template <class Format>
void AppendEscaped(std::string &out, std::string_view text) {
    const char *data = text.data();
    const size_t size = text.size();
    size_t plain = 0;  // the start of what is not appended yet
    for (size_t at = NextToLookAt<Format>(data, size, 0); at < size;
         at = NextToLookAt<Format>(data, size, at)) {
        size_t length = 1;
        const char32_t code = DecodeAt(text, at, &length);
        const bool allowed = code != 0xFFFD && AllowedInHtml(code);
        if (allowed && code >= 0x80) {
            at += length;
            continue;
        }
        out.append(data + plain, at - plain);
        if (allowed)
            Format::Ascii(out, static_cast<char>(code));
        else
            out.append("\xEF\xBF\xBD", 3);
        at += length;
        plain = at;
    }
    out.append(data + plain, size - plain);
}

}  // namespace

void AppendHtmlEscaped(std::string &out, std::string_view text) { AppendEscaped<Html>(out, text); }

void AppendMarkdownEscaped(std::string &out, std::string_view text) {
    AppendEscaped<Markdown>(out, text);
}

}  // namespace sdwhost
