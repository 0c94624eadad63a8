// The result and document records of the host library's interface.
#ifndef SDWHOST_LIB_RESULT_H
#define SDWHOST_LIB_RESULT_H

#include <optional>
#include <string>
#include <vector>

#include "host/document_model.h"
#include "sdwhost.h"

struct sdwhost_document {
    sdwhost::DocumentModel model;
};

struct sdwhost_result {
    sdwhost_status status = SDWHOST_OK;
    std::string message;
    std::string charset;
    std::vector<std::string> warnings;
    bool readInPart = false;
    bool markedAsWriter = false;  // of a document that was not converted
    std::optional<sdwhost_document> document;  // unset: the document was not opened
};

namespace sdwhost_lib {

inline const sdwhost::Span &SpanOf(const sdwhost_span *span) {
    return *reinterpret_cast<const sdwhost::Span *>(span);
}

}  // namespace sdwhost_lib

#endif
