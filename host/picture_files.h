// SPDX-License-Identifier: MIT
// Writing a document's pictures into a directory: each picture as a file
// of its own, written under a temporary name and renamed when complete,
// never outside the directory and never over a file that is there.
#ifndef SDWHOST_PICTURE_FILES_H
#define SDWHOST_PICTURE_FILES_H

#include <gsf/gsf.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/document_model.h"
#include "host/ole_document.h"

namespace sdwhost {

// The file name of a picture: prefix and the stream's name made safe
// (letters, digits, '-' and '_' kept, anything else '_'), then the image's
// extension ("gif", "png", "jpg", "bmp", "wmf", "svm") where the container
// wraps an image of a common format, else "sdwpic" (the stream as stored).
std::string PictureFileName(const Picture &picture, const std::string &prefix);

// Writes each picture of the list that the storage holds into directory
// (which must exist; opened without following a symbolic link) and sets
// its file to the name written: the name above, or with "-2", "-3", ...
// before the extension where a file of that name is there already. A
// picture that cannot be written is named in *problems and keeps no file.
void WritePictures(const OleDocument &document, std::vector<Picture> &pictures,
                   const std::filesystem::path &directory, const std::string &prefix,
                   std::vector<std::string> *problems);

}  // namespace sdwhost

#endif
