// SPDX-License-Identifier: MIT
#include "host/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sdwhost {

namespace {

class IconvHandle {
public:
    explicit IconvHandle(const std::string &from) : handle_(iconv_open("UTF-8", from.c_str())) {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::invalid_argument("unknown character set: " + from);
    }
    ~IconvHandle() { iconv_close(handle_); }
    IconvHandle(const IconvHandle &) = delete;
    IconvHandle &operator=(const IconvHandle &) = delete;

    std::optional<std::string> DecodeByte(unsigned char byte) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        char in[1] = {static_cast<char>(byte)};
        char out[16];
        char *inPtr = in, *outPtr = out;
        size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            inLeft != 0)
            return std::nullopt;
        return std::string(out, outPtr);
    }

private:
    iconv_t handle_;
};

}  // namespace

Charset::Charset(const std::string &name) : name_(name) {
    IconvHandle converter(name);
    for (int byte = 0; byte < 256; ++byte) {
        table_[byte] = converter.DecodeByte(static_cast<unsigned char>(byte));
        std::string text;
        if (table_[byte] && table_[byte]->size() <= sizeof entries_[byte].bytes)
            text = *table_[byte];
        else if (table_[byte])
            table_[byte].reset();  // no single byte set decodes so long
        if (!table_[byte]) AppendUtf8(text, kReplacementCharacter);
        entries_[byte].size = static_cast<uint8_t>(text.size());
        text.copy(entries_[byte].bytes, text.size());
        if (byte < 0x80 && text != std::string(1, static_cast<char>(byte))) asciiAsIs_ = false;
    }
}

void Charset::DecodeBytes(std::string &out, const uint8_t *bytes, size_t count,
                          uint64_t *unmapped) const {
    // Room for the longest entry per byte, written through a pointer and cut
    // back after: no growth check per character. Eight bytes below 128 at a
    // time are copied as they are when the set keeps ASCII.
    constexpr size_t kRoom = sizeof(Entry::bytes);
    const size_t start = out.size();
    out.resize(start + count * kRoom + kRoom);
    char *at = out.data() + start;
    size_t i = 0;
    while (i < count) {
        if (asciiAsIs_ && count - i >= 8) {
            uint64_t eight;
            std::memcpy(&eight, bytes + i, 8);
            if ((eight & 0x8080808080808080u) == 0) {
                std::memcpy(at, &eight, 8);
                at += 8;
                i += 8;
                continue;
            }
        }
        const uint8_t byte = bytes[i++];
        const Entry &entry = entries_[byte];
        std::memcpy(at, entry.bytes, sizeof entry.bytes);
        at += entry.size;
        if (unmapped && !table_[byte]) ++*unmapped;
    }
    out.resize(static_cast<size_t>(at - out.data()));
}

void AppendUtf8(std::string &out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace sdwhost
