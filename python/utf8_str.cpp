// SPDX-License-Identifier: MIT
// A JSON line or a text layout made a str. CPython's decoder goes a byte at
// a time once it has met a character beyond ASCII, and most documents have
// some (a quotation mark, a bullet, an umlaut) among thousands of ASCII
// bytes. Here a first pass counts the characters (the bytes that do not
// continue a sequence) and finds the largest byte, which gives the str's
// kind: below 0x80 ASCII, up to 0xC3 (a lead of U+0080..U+00FF) one byte a
// character, up to 0xEF (three-byte sequences) two, else four. The second
// pass writes the characters, 64 or 16 ASCII bytes at a time where they come
// in runs, and checks each longer sequence as it goes (its bytes inside the
// text, continuation bytes, no overlong form, no surrogate, nothing beyond
// U+10FFFF, no more characters than counted). Each pass moves forward by at
// least one byte a step and stops at the text's end.
#include "python/utf8_str.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace sdwpython {

namespace {

// Shorter texts go to CPython's decoder, which also gives its shared str
// for the empty text and for single characters.
constexpr size_t kShortest = 32;

constexpr size_t kBlock = 16;
constexpr size_t kRun = 4 * kBlock;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Survey {
    size_t characters = 0;
    unsigned largest = 0;
};

#if defined(__SSE2__)
__m128i Load(const unsigned char *bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

// The four blocks at bytes are ASCII.
bool AsciiRun(const unsigned char *bytes) {
    const __m128i any =
        _mm_or_si128(_mm_or_si128(Load(bytes), Load(bytes + kBlock)),
                     _mm_or_si128(Load(bytes + 2 * kBlock), Load(bytes + 3 * kBlock)));
    return _mm_movemask_epi8(any) == 0;
}
#endif

Survey SurveyOf(const unsigned char *bytes, size_t length) {
    size_t continuations = 0;
    unsigned largest = 0;
    size_t at = 0;
#if defined(__SSE2__)
    __m128i most = _mm_setzero_si128();
    // Continuation bytes 0x80..0xBF are -128..-65 as signed bytes. Each lane
    // of counts counts them in its column, at most 4 a run, emptied into
    // continuations before it can pass 255.
    const __m128i belowLeads = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i zero = _mm_setzero_si128();
    __m128i counts = zero;
    size_t counted = 0;  // runs in counts
    auto empty = [&] {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        continuations += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                         static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        counts = zero;
        counted = 0;
    };
    for (; length - at >= kRun; at += kRun) {
        if (AsciiRun(bytes + at)) continue;
        for (size_t block = at; block < at + kRun; block += kBlock) {
            const __m128i bytes16 = Load(bytes + block);
            most = _mm_max_epu8(most, bytes16);
            counts = _mm_sub_epi8(counts, _mm_cmplt_epi8(bytes16, belowLeads));
        }
        if (++counted == 63) empty();
    }
    empty();
    unsigned char lanes[kBlock];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), most);
    for (unsigned char lane : lanes) largest = lane > largest ? lane : largest;
#endif
    for (; at < length; ++at) {
        continuations += IsContinuation(bytes[at]);
        largest = bytes[at] > largest ? bytes[at] : largest;
    }
    return {length - continuations, largest};
}

// The sequence at bytes (length bytes left, at least one) as a code point,
// and its size; 0 for bytes that are not one.
size_t SequenceAt(const unsigned char *bytes, size_t length, uint32_t *point) {
    const unsigned lead = bytes[0];
    size_t size;
    uint32_t value, least;
    if (lead < 0x80) {
        *point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (size > length) return 0;
    for (size_t index = 1; index < size; ++index) {
        if (!IsContinuation(bytes[index])) return 0;
        value = (value << 6) | (bytes[index] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *point = value;
    return size;
}

// Sixteen ASCII bytes as characters.
template <typename Unit>
void WidenBlock(const unsigned char *bytes, Unit *out) {
    for (size_t index = 0; index < kBlock; ++index) out[index] = bytes[index];
}

#if defined(__SSE2__)
template <>
void WidenBlock<Py_UCS1>(const unsigned char *bytes, Py_UCS1 *out) {
    std::memcpy(out, bytes, kBlock);
}

template <>
void WidenBlock<Py_UCS2>(const unsigned char *bytes, Py_UCS2 *out) {
    const __m128i block = Load(bytes);
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(block, zero));
}
#endif

// The bytes before the first at or above 0x80 among the sixteen at bytes.
size_t AsciiLead(const unsigned char *bytes) {
#if defined(__SSE2__)
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(Load(bytes)));
    return high ? static_cast<size_t>(std::countr_zero(high)) : kBlock;
#else
    size_t count = 0;
    while (count < kBlock && bytes[count] < 0x80) ++count;
    return count;
#endif
}

// Writes the characters of the text into out (room for characters of them,
// largest the largest code point a Unit holds); false for bytes that are
// not UTF-8 or do not give characters characters. Each step writes one
// character for each byte it takes that is not a continuation byte (an
// ASCII byte, a sequence's lead), so it never writes more than counted.
template <typename Unit>
bool Decode(const unsigned char *bytes, size_t length, Unit *out, size_t characters,
            uint32_t largest) {
    size_t at = 0, written = 0;
    while (at < length) {
#if defined(__SSE2__)
        if (length - at >= kRun && AsciiRun(bytes + at)) {
            for (size_t block = 0; block < kRun; block += kBlock)
                WidenBlock(bytes + at + block, out + written + block);
            at += kRun;
            written += kRun;
            continue;
        }
#endif
        if (length - at >= kBlock) {
            const size_t ascii = AsciiLead(bytes + at);
            // The block's other bytes are written over by what follows.
            if (characters - written >= kBlock) {
                WidenBlock(bytes + at, out + written);
            } else {
                for (size_t index = 0; index < ascii; ++index)
                    out[written + index] = bytes[at + index];
            }
            at += ascii;
            written += ascii;
            if (ascii == kBlock) continue;
        }
        uint32_t point = 0;
        const size_t size = SequenceAt(bytes + at, length - at, &point);
        if (size == 0 || point > largest) return false;
        out[written++] = static_cast<Unit>(point);
        at += size;
    }
    return written == characters;
}

template <typename Unit>
bool Filled(PyObject *made, const unsigned char *bytes, size_t length, size_t characters,
            uint32_t largest) {
    return Decode(bytes, length, static_cast<Unit *>(PyUnicode_DATA(made)), characters, largest);
}

}  // namespace

PyObject *Utf8Str(const char *text, size_t length) {
    if (length < kShortest || length > static_cast<size_t>(PY_SSIZE_T_MAX))
        return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(length), "surrogateescape");
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const Survey survey = SurveyOf(bytes, length);
    const auto characters = static_cast<Py_ssize_t>(survey.characters);
    PyObject *made = nullptr;
    bool whole = false;
    if (survey.largest < 0x80) {
        made = PyUnicode_New(characters, 0x7F);
        if (!made) return nullptr;
        std::memcpy(PyUnicode_DATA(made), bytes, length);
        whole = true;
    } else if (survey.largest <= 0xC3) {
        made = PyUnicode_New(characters, 0xFF);
        if (!made) return nullptr;
        whole = Filled<Py_UCS1>(made, bytes, length, survey.characters, 0xFF);
    } else if (survey.largest <= 0xEF) {
        made = PyUnicode_New(characters, 0xFFFF);
        if (!made) return nullptr;
        whole = Filled<Py_UCS2>(made, bytes, length, survey.characters, 0xFFFF);
    } else if (survey.largest <= 0xF4) {
        made = PyUnicode_New(characters, 0x10FFFF);
        if (!made) return nullptr;
        whole = Filled<Py_UCS4>(made, bytes, length, survey.characters, 0x10FFFF);
    }
    if (whole) return made;
    Py_XDECREF(made);
    return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(length), "surrogateescape");
}

}  // namespace sdwpython
