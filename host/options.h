// SPDX-License-Identifier: MIT
// The options record of the host library's interface.
#ifndef SDWHOST_LIB_OPTIONS_H
#define SDWHOST_LIB_OPTIONS_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/charset.h"
#include "host/document_charset.h"
#include "sdwhost.h"

struct sdwhost_options {
    std::shared_ptr<const sdwhost::Charset> charset;  // null: "auto"
    bool pageStyles = true;
    uint32_t bufferKib = 2;
    bool extended = false;
    std::string picturesDirectory;  // empty: the pictures are not written
    std::string picturePrefix;
    bool picturePrefixFromName = false;  // prefix: the document's base name and '-'
    bool stopEveryParagraph = false;

    // The tables of the sets documents name, built on the first conversion
    // with "auto"; conversions on several threads may share the record.
    mutable std::once_flag documentCharsetsBuilt;
    mutable std::unique_ptr<sdwhost::DocumentCharsets> documentCharsets;

    const sdwhost::DocumentCharsets &DocumentCharsets() const;
};

#endif
