// SPDX-License-Identifier: MIT
#include "render/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "render/last_sixteen.h"
#include "render/utf8.h"

namespace sdwhost {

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

// A comma, a line break and the indentation of up to 63 levels, appended in
// one (from the line break on when no comma comes first).
constexpr size_t kMostLevels = 63;
// What BeforeValue copies at once: the break for up to 31 levels.
constexpr size_t kCopied = 64;
constexpr size_t kCopiedLevels = (kCopied - 2) / 2;
constexpr std::array<char, 2 + 2 *kMostLevels> kBreak = [] {
    std::array<char, 2 + 2 * kMostLevels> text{};
    text.fill(' ');
    text[0] = ',';
    text[1] = '\n';
    return text;
}();

// The buffers of writers gone, kept for the next ones on the thread: a few,
// of at most kKeptMost bytes each (a long document's writer hands its text
// on in pieces, so its buffer stays small too).
constexpr size_t kKeptBuffers = 4;
constexpr size_t kKeptMost = 1 << 20;
struct KeptBuffers {
    std::string out[kKeptBuffers];
    std::vector<uint8_t> open[kKeptBuffers];
    size_t count = 0;
};
thread_local KeptBuffers kept;

}  // namespace

JsonWriter::JsonWriter(bool indented) : indented_(indented) {
    if (kept.count == 0) return;
    --kept.count;
    out_ = std::move(kept.out[kept.count]);
    open_ = std::move(kept.open[kept.count]);
    open_.clear();
}

JsonWriter::~JsonWriter() {
    if (kept.count == kKeptBuffers || out_.capacity() > kKeptMost) return;
    kept.out[kept.count] = std::move(out_);
    kept.open[kept.count] = std::move(open_);
    ++kept.count;
}

void JsonWriter::NewLine() {
    if (!indented_ || (!open_.empty() && (open_.back() & kInlined) != 0)) return;
    const size_t levels = open_.size();
    if (levels <= kMostLevels) {
        Put({kBreak.data() + 1, 1 + 2 * levels});
        return;
    }
    Put('\n');
    std::memset(Room(2 * levels), ' ', 2 * levels);
    used_ += 2 * levels;
}

void JsonWriter::BeforeValueInContainer() {
    uint8_t &open = open_.back();
    const bool first = (open & kEmpty) != 0;
    open &= static_cast<uint8_t>(~kEmpty);
    if (indented_ && (open & kInlined) == 0 && open_.size() <= kCopiedLevels) {
        // A copy of fixed size, made without a call; the bytes past the
        // indentation are room, written over next.
        std::memcpy(Room(kCopied), kBreak.data() + first, kCopied);
        used_ += 2 + 2 * open_.size() - first;
        return;
    }
    if (!first) {
        if (indented_ && (open & kInlined) != 0)
            Put(", ");
        else
            Put(',');
    }
    NewLine();
}

void JsonWriter::Open(char bracket, bool inlined) {
    BeforeValue();
    Put(bracket);
    open_.push_back(static_cast<uint8_t>(kEmpty | (inlined ? kInlined : 0)));
}

void JsonWriter::Close(char bracket) {
    const uint8_t open = open_.back();
    open_.pop_back();
    if (open == 0) NewLine();  // neither empty nor inlined
    Put(bracket);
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
    // A short key that needs no escape (as nearly all are) in one append.
    if (std::all_of(key.begin(), key.end(),
                    [](char c) { return kByteKinds[static_cast<unsigned char>(c)] == 0; })) {
        char *at = Room(key.size() + 4);
        at[0] = '"';
        if (!key.empty()) std::memcpy(at + 1, key.data(), key.size());
        std::memcpy(at + 1 + key.size(), "\": ", 3);
        used_ += key.size() + (indented_ ? 4 : 3);
        afterKey_ = true;
        return *this;
    }
    Quoted(key);
    Put(indented_ ? ": " : ":");
    afterKey_ = true;
    return *this;
}

// A string cut short by a failed allocation is taken back whole, with the
// comma before it, so what is written stays well-formed for the caller that
// goes on after the failure (to close the object of a failed document).
JsonWriter &JsonWriter::String(std::string_view value, bool utf8) {
    const size_t before = used_;
    const uint8_t wasOpen = open_.empty() ? 0 : open_.back();
    const bool wasAfterKey = afterKey_;
    try {
        BeforeValue();
        Quoted(value, utf8);
    } catch (...) {
        used_ = before;
        if (!open_.empty()) open_.back() = wasOpen;
        afterKey_ = wasAfterKey;
        throw;
    }
    return *this;
}

JsonWriter &JsonWriter::Number(int64_t value) {
    BeforeValue();
    char *at = Room(24);
    used_ += static_cast<size_t>(std::to_chars(at, at + 24, value).ptr - at);
    return *this;
}

JsonWriter &JsonWriter::Bool(bool value) {
    BeforeValue();
    Put(value ? "true" : "false");
    return *this;
}

JsonWriter &JsonWriter::Null() {
    BeforeValue();
    Put("null");
    return *this;
}

namespace {

#if defined(__SSE2__)
// The bytes of the sixteen that need an escape: all ones, the others zero.
inline __m128i Escapes(__m128i bytes) {
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)),
                                        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    return _mm_or_si128(controls, others);
}
// The same, one bit each.
inline unsigned EscapesIn(__m128i bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(Escapes(bytes)));
}

// Where in the sixteen bytes the first one stands that needs a look byte by
// byte (16 when none does): a control character, '"', '\\' or DEL, or a
// byte above ASCII that is not part of a two-byte UTF-8 sequence (lead C2 to
// DF, then a continuation byte) wholly before the first of the others.
// Text in accented Latin is mostly such sequences, so it passes here too.
inline unsigned FirstToLookAt(__m128i bytes) {
    const unsigned escape = EscapesIn(bytes);
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if ((escape | high) == 0) return 16;
    const unsigned limit = escape ? static_cast<unsigned>(__builtin_ctz(escape)) : 16;
    const unsigned before = (1u << limit) - 1;
    // Compared as signed bytes: C2 to DF is -62 to -33, 80 to BF below -64.
    const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(
                               _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32))))) &
                           before;
    const unsigned continuations =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64)))) &
        before;
    // Each lead followed by a continuation, and nothing else above ASCII:
    // the stretch passes, up to a lead at its last byte, whose sequence goes
    // on past it.
    if (continuations == ((leads << 1) & before) && (leads | continuations) == (high & before))
        return (leads << 1) > before ? limit - 1 : limit;
    return static_cast<unsigned>(__builtin_ctz(escape | high));
}
#else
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
#endif

// Where the run of bytes that need nothing ends, from at (where a character
// begins). Sixteen bytes at a time, the last few as the end of the text's
// last sixteen with those before at taken as spaces; a text shorter than
// sixteen bytes, or without SSE2 eight at a time while none is a control
// character, '"', '\\', DEL or above ASCII, byte by byte. A byte above
// ASCII it stops at may still begin a valid sequence; the caller looks.
size_t EndOfPlain(const char *text, size_t at, size_t size) {
#if defined(__SSE2__)
    for (; at + 16 <= size; at += 16) {
        const unsigned first =
            FirstToLookAt(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at)));
        if (first < 16) return at + first;
    }
    if (at == size) return at;
    if (size >= 16) {
        const unsigned first = FirstToLookAt(LastSixteenFrom(text, at, size));
        return first < 16 ? size - 16 + first : size;
    }
#else
    for (; at + 8 <= size; at += 8) {
        uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        if (AnyBelow(word, 0x20) | AnyFromDel(word) | AnyZero(word ^ (kOnes * '"')) |
            AnyZero(word ^ (kOnes * '\\')))
            break;
    }
#endif
    while (at < size && kByteKinds[static_cast<unsigned char>(text[at])] == 0) ++at;
    return at;
}

// The same for text that is valid UTF-8: only the bytes that need an
// escape end the run. Thirty-two bytes at a time, then sixteen; the last few
// bytes as the end of the last sixteen, those before at left out.
size_t EndOfPlainUtf8(const char *text, size_t at, size_t size) {
#if defined(__SSE2__)
    for (; at + 32 <= size; at += 32) {
        const auto *pair = reinterpret_cast<const __m128i *>(text + at);
        const __m128i first = Escapes(_mm_loadu_si128(pair));
        const __m128i second = Escapes(_mm_loadu_si128(pair + 1));
        if (_mm_movemask_epi8(_mm_or_si128(first, second)) == 0) continue;
        const unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(first)) |
                                 static_cast<unsigned>(_mm_movemask_epi8(second)) << 16;
        return at + static_cast<unsigned>(__builtin_ctz(escapes));
    }
    for (; at + 16 <= size; at += 16) {
        const unsigned escapes =
            EscapesIn(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at)));
        if (escapes != 0) return at + static_cast<unsigned>(__builtin_ctz(escapes));
    }
    if (at == size) return at;
    if (size >= 16) {
        const unsigned seen = static_cast<unsigned>(16 - (size - at));  // bytes before at
        const unsigned escapes =
            EscapesIn(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + size - 16))) >> seen;
        return escapes != 0 ? at + static_cast<unsigned>(__builtin_ctz(escapes)) : size;
    }
#endif
    while (at < size && kByteKinds[static_cast<unsigned char>(text[at])] != 1) ++at;
    return at;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// Runs of characters that need no escape are appended whole. Bytes that are
// not valid UTF-8 become U+FFFD, so the output is always valid JSON text;
// the other control characters and DEL are written as \u00XX.
void JsonWriter::Quoted(std::string_view text, bool utf8) {
    const char *data = text.data();
    const size_t size = text.size();
    const auto endOfPlain = utf8 ? EndOfPlainUtf8 : EndOfPlain;
    Room(size + 2);
    Put('"');
    size_t plain = 0;
    for (size_t i = endOfPlain(data, 0, size); i < size; i = endOfPlain(data, i, size)) {
        const unsigned char byte = static_cast<unsigned char>(data[i]);
        if (kByteKinds[byte] == 2) {
            if (size_t length = Utf8SequenceAt(text, i)) {
                i += length;
                continue;
            }
        }
        Put(text.substr(plain, i - plain));
        plain = ++i;
        switch (byte) {
            case '"':
                Put("\\\"");
                break;
            case '\\':
                Put("\\\\");
                break;
            case '\n':
                Put("\\n");
                break;
            case '\t':
                Put("\\t");
                break;
            case '\r':
                Put("\\r");
                break;
            default:
                if (byte >= 0x80) {
                    Put("\xEF\xBF\xBD");
                    break;
                }
                const char escaped[] = {
                    '\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
                Put({escaped, sizeof escaped});
        }
    }
    Put(text.substr(plain));
    Put('"');
}

void JsonWriter::Grow(size_t n) {
    out_.resize(std::max({2 * out_.size(), used_ + n, size_t{256}}));
}

JsonWriter &JsonWriter::CountText(const std::string *value) {
    if (!value) return Null();
    int64_t number = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    if (error == std::errc() && end == value->data() + value->size()) return Number(number);
    return String(*value);
}

}  // namespace sdwhost
