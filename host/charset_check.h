// SPDX-License-Identifier: MIT
// The documents' 8-bit character set must be one: a set whose
// characters take more than one byte, or none of whose characters is a
// single byte (UTF-8, UTF-16, Shift_JIS, ...), would turn every document
// into U+FFFD.
#ifndef SDWHOST_CHARSET_CHECK_H
#define SDWHOST_CHARSET_CHECK_H

#include <string>

namespace sdwhost {

// True when every byte stands alone in the set: iconv never waits for a
// second byte, never keeps a byte back as a shift state, and decodes most
// bytes to a character. iconv must know the name.
bool IsEightBitCharset(const std::string &name);

}  // namespace sdwhost

#endif
