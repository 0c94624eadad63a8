// SPDX-License-Identifier: MIT
// A small JSON writer: compact (one line) or indented by two spaces.
// Control characters are escaped; bytes that are not valid UTF-8 are
// written as U+FFFD.
#ifndef SDWHOST_RENDER_JSON_WRITER_H
#define SDWHOST_RENDER_JSON_WRITER_H

#include <cstdint>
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

    std::string Take() { return std::move(out_); }
    // What is written so far, for writers that hand their text on in
    // pieces; the nesting state stays.
    size_t Pending() const { return out_.size(); }
    const std::string &Written() const { return out_; }
    void ClearWritten() { out_.clear(); }

private:
    void BeforeValue();
    void Open(char bracket, bool inlined);
    void Close(char bracket);
    void NewLine();
    void Quoted(std::string_view text);

    bool indented_;
    std::string out_;
    std::vector<bool> empty_;    // per open container: nothing written yet
    std::vector<bool> inlined_;  // per open container: kept on one line
    bool afterKey_ = false;
};

}  // namespace sdwhost

#endif
