// SPDX-License-Identifier: MIT
#include "render/path_text.h"

#include "render/utf8.h"

namespace sdwhost {

bool IsValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t length = Utf8SequenceAt(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string ReadableUtf8(std::string_view text) {
    std::string readable;
    readable.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t length = Utf8SequenceAt(text, at);
        if (length == 0) {
            readable += "\xEF\xBF\xBD";
            ++at;
        } else {
            readable.append(text, at, length);
            at += length;
        }
    }
    return readable;
}

std::string Base64(std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
        if (at + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (at + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[at + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += at + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += at + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

void PathField(JsonWriter &json, std::string_view key, std::string_view path) {
    if (IsValidUtf8(path)) {
        json.Key(key).String(path);
        return;
    }
    json.Key(key).String(ReadableUtf8(path));
    json.Key(std::string(key) + "Bytes").String(Base64(path));
}

}  // namespace sdwhost
