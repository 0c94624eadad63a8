// SPDX-License-Identifier: MIT
#include "host/line_codes.h"

#include <algorithm>

namespace sdwhost {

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
}

namespace {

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
    ++count_;
}

}  // namespace sdwhost
