// SPDX-License-Identifier: MIT
#include "host/line_codes.h"

#include <algorithm>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace sdwhost {

LineCodes::LineCodes(const Charset &charset) : charset_(charset) {
    const uint32_t *table = charset.QuickTable();
    for (size_t byte = 0; byte < 256; ++byte) {
        quickLength_[byte] = table[byte] ? table[byte] >> 24 : kLongWay;
        quickBytes_[byte] = table[byte] & 0xFFFFFF;
    }
    Reserve(0);
}

void LineCodes::Reserve(size_t more) {
    const size_t size = Size();
    const size_t capacity = buffer_ ? static_cast<size_t>(limit_ - buffer_.get()) + 3 : 0;
    if (capacity - size >= more + 4) return;
    const size_t grown = std::max<size_t>({1024, 2 * capacity, size + more + 4});
    auto buffer = std::make_unique<uint8_t[]>(grown);
    if (size) std::memcpy(buffer.get(), buffer_.get(), size);
    buffer_ = std::move(buffer);
    at_ = buffer_.get() + size;
    limit_ = buffer_.get() + grown - 3;
    SetQuick(quickOn_);
}

namespace {

#if defined(__SSE2__)
// Sixteen bytes of zero, then sixteen of 0xFF: loaded from n, a mask of the
// last n bytes of sixteen.
alignas(16) constexpr uint8_t kCountedBytes[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
#endif

// The UTF-8 form of a code point below 0x10000 (surrogates: U+FFFD).
size_t EncodeUtf8(char32_t c, uint8_t *out) {
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementCharacter;
    if (c < 0x80) {
        out[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 3;
}

// The bytes that begin a UTF-8 character (all but 10xxxxxx: above -65 as
// signed bytes). With SSE2, sixteen bytes at a time, sixty-four a round:
// each lead byte's compare gives -1, summed per byte lane for up to 252
// blocks and the last few, then added across the lanes; the last few bytes
// as the end of the last sixteen, those before them masked off. Without,
// eight at a time, a continuation byte marked in its lowest bit.
size_t LeadBytes(const uint8_t *bytes, size_t size) {
    size_t continuations = 0, i = 0;
#if defined(__SSE2__)
    if (size >= 16) {
        const __m128i lead = _mm_set1_epi8(-65);  // the bytes above it lead
        size_t leads = 0;
        while (i < size) {
            __m128i lanes = _mm_setzero_si128();
            // A lane counts one per block: 252 of them and the last few.
            const size_t blocks = std::min<size_t>(252, (size - i) / 16);
            const uint8_t *at = bytes + i, *const end = at + 16 * blocks;
            for (; end - at >= 64; at += 64) {
                const __m128i *four = reinterpret_cast<const __m128i *>(at);
                const __m128i a = _mm_cmpgt_epi8(_mm_loadu_si128(four), lead);
                const __m128i b = _mm_cmpgt_epi8(_mm_loadu_si128(four + 1), lead);
                const __m128i c = _mm_cmpgt_epi8(_mm_loadu_si128(four + 2), lead);
                const __m128i d = _mm_cmpgt_epi8(_mm_loadu_si128(four + 3), lead);
                lanes = _mm_sub_epi8(lanes, _mm_add_epi8(_mm_add_epi8(a, b), _mm_add_epi8(c, d)));
            }
            for (; at != end; at += 16) {
                const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
                lanes = _mm_sub_epi8(lanes, _mm_cmpgt_epi8(sixteen, lead));
            }
            i += 16 * blocks;
            if (size - i < 16 && i < size) {
                const __m128i last =
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + size - 16));
                const __m128i fresh =  // the window's bytes from i on
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(kCountedBytes + (size - i)));
                lanes = _mm_sub_epi8(lanes, _mm_and_si128(_mm_cmpgt_epi8(last, lead), fresh));
                i = size;
            }
            const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
            leads += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<size_t>(_mm_extract_epi16(sums, 4));
        }
        return leads;
    }
#endif
    for (; size - i >= 8; i += 8) {  // the same, eight bytes in a word
        uint64_t eight;
        std::memcpy(&eight, bytes + i, sizeof eight);
        const uint64_t marks = (eight & ~(eight << 1) & 0x8080808080808080u) >> 7;
        continuations += static_cast<size_t>((marks * 0x0101010101010101u) >> 56);
    }
    for (; i < size; ++i) continuations += (bytes[i] & 0xC0) == 0x80;
    return size - continuations;
}

}  // namespace

void LineCodes::Add(char32_t code) {
    uint8_t encoded[4];
    const uint8_t *text = encoded;
    size_t size = 0;
    if (code == kTabCode) {
        encoded[0] = '\t';
        size = 1;
    } else if (code > 0xFF) {
        size = EncodeUtf8(code & 0xFFFF, encoded);
    } else if (const std::optional<std::string> &decoded =
                   charset_.Decode(static_cast<unsigned char>(code))) {
        text = reinterpret_cast<const uint8_t *>(decoded->data());
        size = decoded->size();
    } else {
        ++unmapped_;
        size = EncodeUtf8(kReplacementCharacter, encoded);
    }
    Reserve(size);
    if (size) std::memcpy(at_, text, size);
    at_ += size;
    ptrdiff_t leads = 0;  // a few bytes: one by one
    for (size_t i = 0; i < size; ++i) leads += (text[i] & 0xC0) != 0x80;
    extra_ += 1 - leads;
}

void LineCodes::AddUnicode(char32_t code) {
    uint8_t encoded[4];
    const size_t size = EncodeUtf8(code & 0xFFFF, encoded);
    Reserve(size);
    std::memcpy(at_, encoded, size);
    at_ += size;  // one lead byte: the count needs no correction
}

void LineCodes::CountNewBytes() const {
    const size_t size = Size();
    countedLeads_ += LeadBytes(buffer_.get() + counted_, size - counted_);
    counted_ = size;
}

}  // namespace sdwhost
