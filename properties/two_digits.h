// SPDX-License-Identifier: MIT
// The two-digit numbers of the value texts, with a leading zero below 10.
#ifndef SDWFILTER_PROPERTIES_TWO_DIGITS_H
#define SDWFILTER_PROPERTIES_TWO_DIGITS_H

#include <cstdint>

namespace sdw {

// Writes value mod 100 as two ASCII digits at text[0] and text[1] and
// returns the place after them.
inline char *WriteTwoDigits(char *text, uint32_t value) {
    value %= 100;
    text[0] = static_cast<char>('0' + value / 10);
    text[1] = static_cast<char>('0' + value % 10);
    return text + 2;
}

}  // namespace sdw

#endif
