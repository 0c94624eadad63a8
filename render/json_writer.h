// SPDX-License-Identifier: MIT
// A small JSON writer: compact (one line) or indented by two spaces.
// Control characters are escaped; bytes that are not valid UTF-8 are
// written as U+FFFD.
#ifndef SDWHOST_RENDER_JSON_WRITER_H
#define SDWHOST_RENDER_JSON_WRITER_H

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdwhost {

class JsonWriter {
public:
    // A writer takes the buffers of one gone before it on the same thread,
    // so that a batch's documents do not grow theirs again each time.
    explicit JsonWriter(bool indented);
    ~JsonWriter();
    JsonWriter(const JsonWriter &) = delete;
    JsonWriter &operator=(const JsonWriter &) = delete;

    JsonWriter &BeginObject();
    JsonWriter &EndObject();
    JsonWriter &BeginArray();
    // An array kept on one line even when indented (short rows of numbers).
    JsonWriter &BeginInlineArray();
    JsonWriter &EndArray();
    JsonWriter &Key(std::string_view key);
    // Throws std::bad_alloc with nothing of the string written.
    JsonWriter &String(std::string_view value) { return String(value, false); }
    // The same for a text known to be valid UTF-8 (a paragraph as the host
    // decodes it): only the bytes that need an escape are looked for.
    JsonWriter &Utf8String(std::string_view value) { return String(value, true); }
    // The same for a text given in the code (a key, a type's name): when it
    // needs no escape, as such texts do not, it is appended with its quotes
    // in one copy of known size.
    template <size_t N>
    JsonWriter &Key(const char (&key)[N]) {
        const size_t size = std::char_traits<char>::length(key);
        if (!Plain(key, size)) return Key(std::string_view(key, size));
        BeforeValue();
        char *at = Room(size + 4);
        at[0] = '"';
        std::memcpy(at + 1, key, size);
        std::memcpy(at + 1 + size, "\": ", 3);
        used_ += size + (indented_ ? 4 : 3);
        afterKey_ = true;
        return *this;
    }
    template <size_t N>
    JsonWriter &String(const char (&value)[N]) {
        const size_t size = std::char_traits<char>::length(value);
        if (!Plain(value, size) || open_.size() >= 63) return String(std::string_view(value, size));
        Room(size + 2 + kMostBreak);  // so that nothing below throws
        BeforeValue();
        char *at = Room(size + 2);
        at[0] = '"';
        std::memcpy(at + 1, value, size);
        at[size + 1] = '"';
        used_ += size + 2;
        return *this;
    }
    // A string as String wrote it, quotes and escapes included (the bytes
    // that followed its separator in Written()), appended as they are.
    JsonWriter &QuotedString(std::string_view quoted) {
        Room(quoted.size() + kMostBreak);  // so that nothing below throws
        BeforeValue();
        Put(quoted);
        return *this;
    }
    // A value as this writer wrote it before in the same state (the bytes
    // that followed its separator in Written(), or their first part, the
    // rest to follow by Raw), appended after the separator its place takes.
    JsonWriter &WrittenValue(std::string_view bytes) { return QuotedString(bytes); }
    // The bytes written before a value that follows another in a container
    // depth levels deep (not inlined): for values the caller writes
    // elsewhere, each after its separator, and hands on after ValuesFollow.
    std::string Separator(size_t depth) const {
        std::string separator(1, ',');
        if (indented_) separator.append(1, '\n').append(2 * depth, ' ');
        return separator;
    }
    // Values of the open container that the caller writes itself, each
    // after its Separator: marks the container as holding values and
    // returns how many bytes of the first to leave out (its comma, 1 when
    // the container was empty, else 0).
    size_t ValuesFollow() {
        if (open_.empty() || (open_.back() & kEmpty) == 0) return 0;
        open_.back() &= static_cast<uint8_t>(~kEmpty);
        return 1;
    }
    // Bytes appended as they are, the nesting state left as it is: for a
    // caller that repeats what it wrote before in the same state.
    JsonWriter &Raw(std::string_view bytes) {
        Put(bytes);
        return *this;
    }
    JsonWriter &Number(int64_t value);
    JsonWriter &Bool(bool value);
    JsonWriter &Null();
    // A string, or null when there is none.
    JsonWriter &StringOrNull(const std::string *value) { return value ? String(*value) : Null(); }
    JsonWriter &StringOrNull(const std::optional<std::string> &value) {
        return StringOrNull(value ? &*value : nullptr);
    }
    // A count the filter delivered as decimal text: a number unless it does
    // not parse, then the text; null when there is none.
    JsonWriter &CountText(const std::string *value);
    JsonWriter &CountText(const std::optional<std::string> &value) {
        return CountText(value ? &*value : nullptr);
    }

    std::string Take() {
        out_.resize(used_);
        used_ = 0;
        return std::move(out_);
    }
    // What is written so far, for writers that hand their text on in
    // pieces; the nesting state stays.
    size_t Pending() const { return used_; }
    std::string_view Written() const { return {out_.data(), used_}; }
    void ClearWritten() { used_ = 0; }

private:
    // The most BeforeValue appends: a comma, a line break and the
    // indentation of 63 levels (deeper ones go on, byte by byte).
    static constexpr size_t kMostBreak = 2 + 2 * 63;

    // Printable ASCII but '"' and '\\': written as it is.
    static bool Plain(const char *text, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
        }
        return true;
    }
    void BeforeValue() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!open_.empty()) BeforeValueInContainer();
    }
    void BeforeValueInContainer();
    void Open(char bracket, bool inlined);
    void Close(char bracket);
    void NewLine();
    JsonWriter &String(std::string_view value, bool utf8);
    // utf8: the text is known to be valid UTF-8.
    void Quoted(std::string_view text, bool utf8 = false);

    // Appending: room for n more bytes past what is written (the buffer
    // grows by doubling), then the bytes.
    char *Room(size_t n) {
        if (out_.size() - used_ < n) Grow(n);
        return out_.data() + used_;
    }
    void Put(std::string_view bytes) {
        if (bytes.empty()) return;  // its data may be null
        std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    void Put(char c) {
        *Room(1) = c;
        ++used_;
    }
    void Grow(size_t n);

    // Per open container: nothing written in it yet, kept on one line.
    enum Open : uint8_t { kEmpty = 1, kInlined = 2 };

    bool indented_;
    std::string out_;  // its first used_ bytes are written, the rest room
    size_t used_ = 0;
    std::vector<uint8_t> open_;  // Open bits, innermost last
    bool afterKey_ = false;
};

}  // namespace sdwhost

#endif
