// SPDX-License-Identifier: MIT
// The character set a document names for itself. The body stream's header
// carries it in the byte at offset 44 of the stream (offset 36 of the k
// bytes after the count byte): 1 Windows, 2 Macintosh, 3 IBM PC (437),
// 4 IBM PC multilingual (850), 12 ISO 8859-1.
#ifndef SDWHOST_DOCUMENT_CHARSET_H
#define SDWHOST_DOCUMENT_CHARSET_H

#include <gsf/gsf-infile.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "host/charset.h"

namespace sdwhost {

inline constexpr size_t kCharsetByteOffset = 44;

// The character-set byte of a body stream's first bytes, or nullopt when
// they are too few or the header's count byte leaves no room for it.
std::optional<uint8_t> CharsetByteOf(const uint8_t *header, size_t size);

// The same, read from the storage's "StarWriterDocument".
std::optional<uint8_t> ReadCharsetByte(GsfInfile *root);
// The same, read from the start of that stream, opened; it is left at its
// start for the filter.
std::optional<uint8_t> ReadCharsetByte(GsfInput *body);
// The same, from a document's body stream, plain (see OleDocument) or not.
class OleDocument;
std::optional<uint8_t> ReadCharsetByte(const OleDocument &document);

// The iconv name of a character-set byte, or nullopt for a value without one.
std::optional<std::string> CharsetNameOf(uint8_t value);

// The decoding tables of every set a document can name, built once, for
// `--charset auto`.
class DocumentCharsets {
public:
    DocumentCharsets();

    // The set for the byte the document carries; windows-1252 when it
    // carries none, and for a value without a set, with a warning that
    // names the value.
    const Charset &For(std::optional<uint8_t> value, std::string *warning) const;

private:
    std::map<uint8_t, Charset> sets_;
    const Charset *fallback_;
};

}  // namespace sdwhost

#endif
