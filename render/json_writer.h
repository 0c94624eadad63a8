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
    explicit JsonWriter(bool indented) : indented_(indented) {}

    JsonWriter &BeginObject();
    JsonWriter &EndObject();
    JsonWriter &BeginArray();
    // An array kept on one line even when indented (short rows of numbers).
    JsonWriter &BeginInlineArray();
    JsonWriter &EndArray();
    JsonWriter &Key(std::string_view key);
    // Throws std::bad_alloc with nothing of the string written.
    JsonWriter &String(std::string_view value);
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
    void BeforeValue();
    void Open(char bracket, bool inlined);
    void Close(char bracket);
    void NewLine();
    void Quoted(std::string_view text);

    // Appending: room for n more bytes past what is written (the buffer
    // grows by doubling), then the bytes.
    char *Room(size_t n) {
        if (out_.size() - used_ < n) Grow(n);
        return out_.data() + used_;
    }
    void Put(std::string_view bytes) {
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
