// SPDX-License-Identifier: MIT
// Converting one document: the host drives the filter over a document's
// storage and collects the model, the warnings and, when asked, the trace.
#ifndef SDWHOST_CONVERSION_H
#define SDWHOST_CONVERSION_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/charset.h"
#include "host/conversion_listener.h"
#include "host/document_charset.h"
#include "host/document_error.h"
#include "host/document_model.h"
#include "host/ole_document.h"

namespace sdwhost {

struct ConversionSettings {
    const Charset *charset = nullptr;  // the set to decode with; null: the one
    bool stopEveryParagraph = false;   // answer 1 to every paragraph break
    bool recordTrace = false;
    const DocumentCharsets *documentCharsets = nullptr;  // the document names
    ConversionListener *listener = nullptr;              // set: the text goes to it as it comes
    // The body's paragraphs hold its own text only: what footnotes, endnotes
    // and text frames hold (delivered with extended delivery) is in their
    // spans alone.
    bool ownBodyText = false;
    // What the host reads of the storage itself for extended delivery: the
    // stamps' UTC offsets and instants from the "\005SummaryInformation"
    // property set and what the set holds besides (summary_information.h),
    // the list of "EmbeddedPictures" (embedded_pictures.h), and a warning
    // for a "DrawingLayer" that holds text (drawing_layer.h).
    bool readSideStorage = false;
    // With readSideStorage: the pictures are written into this directory,
    // each file's name beginning with picturePrefix (picture_files.h).
    std::optional<std::filesystem::path> picturesDirectory;
    std::string picturePrefix;
};

// What became of one document. With an error the document was not
// converted (its kind says why, see document_error.h). Without one it was,
// and then:
// - readInPart: some stream could not be read to its end (a broken sector
//   chain, a read error, a side stream that could not be read) or the file
//   changed while it was read; the document's text is what could be read,
//   and a warning says which stream stopped at which byte.
// - warnings: everything else the user should know, in words, one line
//   each, without the file name: a side stream missing or damaged and read
//   as empty, a body that gives clearly fewer characters than its own
//   statistics count, bytes the character set does not map, what libgsf or
//   GLib logged while the document was read ("libgsf:msole: ..."), ...
//   A failed document keeps its warnings too.
struct ConversionResult {
    DocumentModel model;
    std::string charset;                 // the set the text was decoded with
    std::string trace;                   // empty unless recordTrace
    std::vector<std::string> warnings;   // things the user should know, in words
    std::optional<DocumentError> error;  // set when the document was not converted
    bool readInPart = false;             // see above

    bool Converted() const { return !error.has_value(); }
};

// The driver: VwStreamOpen; then, unless it failed, VwStreamSection, and if
// that succeeded VwStreamRead until the end-of-document break; VwStreamClose;
// VwFreeProc. Never throws DocumentError: problems land in the result.
ConversionResult ConvertDocument(const OleDocument &document, const ConversionSettings &settings);

// Opens the file (or the bytes, for standard input) and converts it; what
// GLib and libgsf log meanwhile on this thread goes to its warnings.
ConversionResult ConvertFile(const std::filesystem::path &path, const ConversionSettings &settings);
ConversionResult ConvertBytes(std::vector<uint8_t> bytes, const ConversionSettings &settings);
// As ConvertFile, for the file open at fd (taken over and closed), so that
// what a caller learnt of the open file (its size, its digest) is of the
// file converted, whatever is renamed onto its path meanwhile.
ConversionResult ConvertOpenFile(int fd, const std::filesystem::path &path,
                                 const ConversionSettings &settings);
// As ConvertOpenFile for a file the caller keeps open and has just
// examined (opened is its fstat; OleDocument::ReadsWhole holds for it).
ConversionResult ConvertExaminedFile(int fd, const std::filesystem::path &path,
                                     const struct stat &opened, const ConversionSettings &settings);

// Sets the filter's reader buffer size (global option 112) for the process.
void SetReaderBufferKib(uint32_t kib);

// Asks the filter for extended delivery (global option 113) for the
// process, or leaves the option unset.
void SetExtendedDelivery(bool on);

}  // namespace sdwhost

#endif
