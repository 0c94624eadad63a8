/* SPDX-License-Identifier: MIT */
#include "stream_file_name.h"

size_t StreamFileName(const char *name, char *out, size_t size) {
    static const char hex[] = "0123456789ABCDEF";
    size_t length = 0;
    const unsigned char *byte;
    if (size == 0) return 0;
    /* Bytes are read as unsigned so that those above 127 give a valid index into hex: 0xE9 becomes
       %E9. */
    for (byte = (const unsigned char *)name; *byte != 0; ++byte) {
        unsigned c = *byte;
        char piece[3];
        size_t pieceLength = 0, i;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            piece[pieceLength++] = (char)c;
        } else if (c >= 'A' && c <= 'Z') {
            piece[pieceLength++] = '^';
            piece[pieceLength++] = (char)c;
        } else {
            piece[pieceLength++] = '%';
            piece[pieceLength++] = hex[c >> 4];
            piece[pieceLength++] = hex[c & 15];
        }
        /* The comparison keeps one byte for the NUL: a three-byte piece fits an empty buffer of
           size 4 but not of size 3. A name that does not fit is dropped whole, not shortened. */
        if (length + pieceLength >= size) {
            out[0] = 0;
            return 0;
        }
        for (i = 0; i < pieceLength; ++i) out[length++] = piece[i];
    }
    out[length] = 0;
    return length;
}
