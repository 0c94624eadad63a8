// SPDX-License-Identifier: MIT
#include "render/json_writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "render/utf8.h"

namespace sdwhost {

void JsonWriter::NewLine() {
    if (!indented_ || (!inlined_.empty() && inlined_.back())) return;
    out_ += '\n';
    out_.append(2 * empty_.size(), ' ');
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_ += indented_ && inlined_.back() ? ", " : ",";
    empty_.back() = false;
    NewLine();
}

void JsonWriter::Open(char bracket, bool inlined) {
    BeforeValue();
    out_ += bracket;
    empty_.push_back(true);
    inlined_.push_back(inlined);
}

void JsonWriter::Close(char bracket) {
    bool wasEmpty = empty_.back();
    empty_.pop_back();
    bool wasInlined = inlined_.back();
    inlined_.pop_back();
    if (!wasEmpty && !wasInlined) NewLine();
    out_ += bracket;
}

JsonWriter &JsonWriter::BeginObject() {
    Open('{', false);
    return *this;
}
JsonWriter &JsonWriter::EndObject() {
    Close('}');
    return *this;
}
JsonWriter &JsonWriter::BeginArray() {
    Open('[', false);
    return *this;
}
JsonWriter &JsonWriter::BeginInlineArray() {
    Open('[', true);
    return *this;
}
JsonWriter &JsonWriter::EndArray() {
    Close(']');
    return *this;
}

JsonWriter &JsonWriter::Key(std::string_view key) {
    BeforeValue();
    Quoted(key);
    out_ += indented_ ? ": " : ":";
    afterKey_ = true;
    return *this;
}

// A string cut short by a failed allocation is taken back whole, with the
// comma before it, so what is written stays well-formed for the caller that
// goes on after the failure (to close the object of a failed document).
JsonWriter &JsonWriter::String(std::string_view value) {
    const size_t before = out_.size();
    const bool wasEmpty = !empty_.empty() && empty_.back();
    const bool wasAfterKey = afterKey_;
    try {
        BeforeValue();
        Quoted(value);
    } catch (...) {
        out_.resize(before);
        if (!empty_.empty()) empty_.back() = wasEmpty;
        afterKey_ = wasAfterKey;
        throw;
    }
    return *this;
}

JsonWriter &JsonWriter::Number(int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter &JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter &JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

namespace {

// What a byte asks of the quoting: nothing (0), an escape (1), or a look at
// the UTF-8 sequence it leads (2).
constexpr std::array<uint8_t, 256> kByteKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int byte = 0; byte < 256; ++byte)
        kinds[byte] = byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F ? 1
                      : byte >= 0x80                                             ? 2
                                                                                 : 0;
    return kinds;
}();

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

// Whether any byte of the word is zero, or below limit (limit at most 0x80).
constexpr uint64_t AnyZero(uint64_t word) { return (word - kOnes) & ~word & kHighs; }
constexpr uint64_t AnyBelow(uint64_t word, uint64_t limit) {
    return (word - kOnes * limit) & ~word & kHighs;
}
// Whether any byte is DEL or above: adding one sets the high bit of 0x7F, and
// the carry out of 0xFF only follows a byte that is flagged itself.
constexpr uint64_t AnyFromDel(uint64_t word) { return (word | (word + kOnes)) & kHighs; }

// Where the run of bytes that need nothing ends, from at: sixteen or eight
// bytes at a time while none of them is a control character, '"', '\\', DEL
// or above ASCII, then byte by byte.
size_t EndOfPlain(const char *text, size_t at, size_t size) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F),
                  quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    for (; at + 16 <= size; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
        // Compared as signed, the bytes above ASCII are below 0x20 too.
        const __m128i look = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi8(bytes, below), _mm_cmpeq_epi8(bytes, del)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (const int mask = _mm_movemask_epi8(look)) return at + __builtin_ctz(mask);
    }
#endif
    for (; at + 8 <= size; at += 8) {
        uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        if (AnyBelow(word, 0x20) | AnyFromDel(word) | AnyZero(word ^ (kOnes * '"')) |
            AnyZero(word ^ (kOnes * '\\')))
            break;
    }
    while (at < size && kByteKinds[static_cast<unsigned char>(text[at])] == 0) ++at;
    return at;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// Runs of characters that need no escape are appended whole. Bytes that are
// not valid UTF-8 become U+FFFD, so the output is always valid JSON text;
// the other control characters and DEL are written as \u00XX.
void JsonWriter::Quoted(std::string_view text) {
    const char *data = text.data();
    const size_t size = text.size();
    out_.reserve(out_.size() + size + 2);
    out_ += '"';
    size_t plain = 0;
    for (size_t i = EndOfPlain(data, 0, size); i < size; i = EndOfPlain(data, i, size)) {
        const unsigned char byte = static_cast<unsigned char>(data[i]);
        if (kByteKinds[byte] == 2) {
            if (size_t length = Utf8SequenceAt(text, i)) {
                i += length;
                continue;
            }
        }
        out_.append(data + plain, i - plain);
        plain = ++i;
        switch (byte) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\r':
                out_ += "\\r";
                break;
            default:
                if (byte >= 0x80) {
                    out_ += "\xEF\xBF\xBD";
                    break;
                }
                const char escaped[] = {
                    '\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
                out_.append(escaped, sizeof escaped);
        }
    }
    out_.append(data + plain, size - plain);
    out_ += '"';
}

JsonWriter &JsonWriter::CountText(const std::string *value) {
    if (!value) return Null();
    int64_t number = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    if (error == std::errc() && end == value->data() + value->size()) return Number(number);
    return String(*value);
}

}  // namespace sdwhost
