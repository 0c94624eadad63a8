// SPDX-License-Identifier: MIT
// The pictures a Writer storage keeps in its "EmbeddedPictures" storage,
// one stream each, and what their containers wrap. A plain file's pictures
// are listed from the structure check's directory and read from the file's
// bytes (see OleDocument::PlainStorage); any other file's through libgsf.
#ifndef SDWHOST_EMBEDDED_PICTURES_H
#define SDWHOST_EMBEDDED_PICTURES_H

#include <gsf/gsf.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/document_model.h"
#include "host/ole_document.h"

namespace sdwhost {

// Every stream of the storage's "EmbeddedPictures", in libgsf's order;
// empty when there is none. A stream libgsf cannot read is listed by its
// name and size, with the container "unknown", and named in *problems.
std::vector<Picture> ListPictures(const OleDocument &document, std::vector<std::string> *problems);

// The container and inner image of a picture stream's bytes (name and size
// are the caller's).
Picture DescribePicture(const std::vector<uint8_t> &bytes);

// The picture's bytes as stored; unset when the stream cannot be read.
std::optional<std::vector<uint8_t>> ReadPicture(const OleDocument &document,
                                                const std::string &name);

}  // namespace sdwhost

#endif
