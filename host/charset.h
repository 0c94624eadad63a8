// SPDX-License-Identifier: MIT
// Decoding of the document's 8-bit characters to UTF-8.
//
// The table is built once with iconv, one byte at a time, so it serves any
// single-byte character set iconv knows. A byte the set does not map decodes
// to U+FFFD and is reported as unmapped.
#ifndef SDWHOST_CHARSET_H
#define SDWHOST_CHARSET_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sdwhost {

class Charset {
public:
    // Throws std::invalid_argument when iconv does not know the name.
    explicit Charset(const std::string &name);

    const std::string &Name() const { return name_; }
    // The UTF-8 text of a byte, or nullopt when the set does not map it.
    const std::optional<std::string> &Decode(unsigned char byte) const { return table_[byte]; }

    // The same, ready to copy: per byte its UTF-8 text in the low three
    // bytes (first byte lowest) and its length in the top one; 0 for a byte
    // the set does not map or that is not one character of at most three.
    const uint32_t *QuickTable() const { return quick_.data(); }

private:
    std::string name_;
    std::array<std::optional<std::string>, 256> table_;
    std::array<uint32_t, 256> quick_{};
};

// Stands for a tab among a paragraph's character codes; above every code.
// (Not a byte: a set need not decode byte 9 as a tab.)
inline constexpr char32_t kTabCode = 0x110000;

// Appends the UTF-8 form of a code point; surrogates become U+FFFD.
void AppendUtf8(std::string &out, char32_t codePoint);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

}  // namespace sdwhost

#endif
