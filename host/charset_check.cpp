// SPDX-License-Identifier: MIT
#include "host/charset_check.h"

#include <iconv.h>

#include <cerrno>

namespace sdwhost {

// Tries the bytes one at a time through iconv, each from the initial state, and stops at the first
// that cannot stand alone. Bytes iconv rejects outright are tolerated as long as at least 128
// others decode. A name iconv does not know also gives true.
bool IsEightBitCharset(const std::string &name) {
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return true;  // the set's own check reports it
    int decoded = 0;
    bool standsAlone = true;
    for (int byte = 0; byte < 256 && standsAlone; ++byte) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(byte)};
        char out[16];
        char *inPtr = in, *outPtr = out;
        size_t inLeft = 1, outLeft = sizeof out;
        size_t done = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        if (done == static_cast<size_t>(-1) && errno == EINVAL)
            standsAlone = false;  // waits for more
        else if (done != static_cast<size_t>(-1) && outPtr == out)
            standsAlone = false;  // kept back
        else if (done != static_cast<size_t>(-1))
            ++decoded;
    }
    iconv_close(converter);
    // ASCII, which maps bytes 0 to 127 and rejects the rest, decodes exactly 128 and just passes.
    return standsAlone && decoded >= 128;
}

}  // namespace sdwhost
