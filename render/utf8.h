// SPDX-License-Identifier: MIT
// Checking UTF-8 as it is read.
#ifndef SDWHOST_RENDER_UTF8_H
#define SDWHOST_RENDER_UTF8_H

#include <cstddef>
#include <string_view>

namespace sdwhost {

// The length of the valid UTF-8 sequence at text[at] (1 to 4), or 0 when
// the bytes there are not one: a stray continuation byte, a cut sequence,
// an overlong form, a surrogate or a code above U+10FFFF.
inline size_t Utf8SequenceAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    const unsigned char second = byte(at + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
    return length;
}

}  // namespace sdwhost

#endif
