// SPDX-License-Identifier: MIT
#include "host/charset.h"

#include <iconv.h>

#include <algorithm>
#include <stdexcept>

namespace sdwhost {

namespace {

// Builds the UTF-8 text of all 256 bytes of a character set once, and encodes single code points
// without iconv. The Charset constructor feeds each byte through one IconvHandle, keeps the result
// in table_, and packs it into quick_ if it is one character of at most three bytes. The converter
// lives only as long as that constructor, so later lookups do not touch iconv.
class IconvHandle {
public:
    explicit IconvHandle(const std::string &from) : handle_(iconv_open("UTF-8", from.c_str())) {
        // The destructor does not run when the constructor throws, so iconv_close never gets the
        // failed handle.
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
        // A rejected or incomplete byte gives nullopt; one consumed without output gives an empty
        // string, which stays in table_ but gets no quick entry.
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
        if (table_[byte] && table_[byte]->size() > 7)
            table_[byte].reset();  // no single byte set decodes so long
        if (!table_[byte] || table_[byte]->empty() || table_[byte]->size() > 3) continue;
        const std::string &text = *table_[byte];
        if (std::any_of(text.begin() + 1, text.end(),
                        [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }))
            continue;  // more than one character
        // In ISO-8859-1, byte 0xE9 decodes to C3 A9 and packs to 0x0200A9C3.
        uint32_t entry = static_cast<uint32_t>(text.size()) << 24;
        for (size_t i = 0; i < text.size(); ++i)
            entry |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
        quick_[byte] = entry;
    }
}

void AppendUtf8(std::string &out, char32_t c) {
    // kTabCode (0x110000) is above the range too and would come out as U+FFFD, so a caller must
    // handle tabs first.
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
