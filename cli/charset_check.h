// --charset takes the documents' 8-bit character set: a set whose
// characters take more than one byte, or none of whose characters is a
// single byte (UTF-8, UTF-16, Shift_JIS, ...), would turn every document
// into U+FFFD.
#ifndef SDWCAT_CHARSET_CHECK_H
#define SDWCAT_CHARSET_CHECK_H

#include <string>

namespace sdwcat {

// True when every byte stands alone in the set: iconv never waits for a
// second byte, never keeps a byte back as a shift state, and decodes most
// bytes to a character. iconv must know the name.
bool IsEightBitCharset(const std::string &name);

}  // namespace sdwcat

#endif
