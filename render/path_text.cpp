// SPDX-License-Identifier: MIT
#include "render/path_text.h"

#include <glib.h>

namespace sdwhost {

// Puts file names into JSON without losing bytes, leaving the checking, repair and encoding to
// GLib.
bool IsValidUtf8(std::string_view text) {
    return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

std::string ReadableUtf8(std::string_view text) {
    // GLib returns a new buffer, which is copied and then given back with g_free.
    gchar *valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string readable(valid);
    g_free(valid);
    return readable;
}

std::string Base64(std::string_view bytes) {
    gchar *encoded = g_base64_encode(reinterpret_cast<const guchar *>(bytes.data()), bytes.size());
    std::string out(encoded);
    g_free(encoded);
    return out;
}

void PathField(JsonWriter &json, std::string_view key, std::string_view path) {
    if (IsValidUtf8(path)) {
        json.Key(key).String(path);
        return;
    }
    // For key "file" and the bytes 61 FF: "file" is "a" with U+FFFD after it, "fileBytes" is
    // "Yf8=".
    json.Key(key).String(ReadableUtf8(path));
    json.Key(std::string(key) + "Bytes").String(Base64(path));
}

}  // namespace sdwhost
