// SPDX-License-Identifier: MIT
// File names in JSON. A name on Linux is bytes, JSON text is UTF-8: a name
// that is not valid UTF-8 is shown readable, each byte that is not part of
// a valid sequence as U+FFFD, and given besides, losslessly, as the base64
// of its bytes under the same key with "Bytes" appended ("file" and
// "fileBytes"). A valid name has no "Bytes" key.
#ifndef SDWHOST_RENDER_PATH_TEXT_H
#define SDWHOST_RENDER_PATH_TEXT_H

#include <string>
#include <string_view>

#include "render/json_writer.h"

namespace sdwhost {

bool IsValidUtf8(std::string_view text);

// Bytes outside valid UTF-8 sequences become U+FFFD.
std::string ReadableUtf8(std::string_view text);

// RFC 4648 base64, with padding.
std::string Base64(std::string_view bytes);

// Writes "key": readable name, and "keyBytes": base64, when it is not UTF-8.
void PathField(JsonWriter &json, std::string_view key, std::string_view path);

}  // namespace sdwhost

#endif
