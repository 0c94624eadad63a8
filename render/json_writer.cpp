// SPDX-License-Identifier: MIT
#include "render/json_writer.h"

#include <charconv>
#include <cstdio>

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

// Runs of characters that need no escape are appended whole. Bytes that are
// not valid UTF-8 become U+FFFD, so the output is always valid JSON text.
void JsonWriter::Quoted(std::string_view text) {
    out_ += '"';
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') continue;
        if (byte >= 0x80) {
            if (size_t length = Utf8SequenceAt(text, i)) {
                i += length - 1;
                continue;
            }
        }
        out_.append(text, plain, i - plain);
        plain = i + 1;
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
            default: {
                if (byte >= 0x80) {
                    out_ += "\xEF\xBF\xBD";
                    break;
                }
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                out_ += escaped;
            }
        }
    }
    out_.append(text, plain, text.size() - plain);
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
