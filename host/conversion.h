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
    ConversionListener *listener = nullptr;  // set: the text goes to it as it comes
};

struct ConversionResult {
    DocumentModel model;
    std::string charset;                // the set the text was decoded with
    std::string trace;                  // empty unless recordTrace
    std::vector<std::string> warnings;  // things the user should know, in words
    std::optional<DocumentError> error; // set when the document was not converted

    bool Converted() const { return !error.has_value(); }
};

// The driver: VwStreamOpen; then, unless it failed, VwStreamSection, and if
// that succeeded VwStreamRead until the end-of-document break; VwStreamClose;
// VwFreeProc. Never throws DocumentError: problems land in the result.
ConversionResult ConvertDocument(const OleDocument &document, const ConversionSettings &settings);

// Opens the file (or the bytes, for standard input) and converts it.
ConversionResult ConvertFile(const std::filesystem::path &path, const ConversionSettings &settings);
ConversionResult ConvertBytes(std::vector<uint8_t> bytes, const ConversionSettings &settings);

// Sets the filter's reader buffer size (global option 112) for the process.
void SetReaderBufferKib(uint32_t kib);

}  // namespace sdwhost

#endif
