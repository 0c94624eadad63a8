// SPDX-License-Identifier: MIT
// The accessors of a conversion's result.
#include "host/result.h"

#include "sdwfilter.h"

namespace sdwhost_lib {

// Gives C callers read access to a conversion's result, and lists the document information as a
// table of names, ids and values. The accessors accept a null result and answer with an error
// status, null or 0. Texts and the document are handed out as pointers into the result, not
// copies, and the table likewise points into the metadata it was given, which must outlive it.
std::array<MetadataItem, 8> MetadataItems(const sdwhost::Metadata &metadata) {
    return {{
        {"creationStamp", VW_PROP_CREATION_STAMP, &metadata.creationDate},
        {"changeStamp", VW_PROP_CHANGE_STAMP, &metadata.changeDate},
        {"printStamp", VW_PROP_PRINT_STAMP, &metadata.printDate},
        {"printAuthor", VW_PROP_PRINT_AUTHOR, &metadata.printedBy},
        {"editingDuration", VW_PROP_EDITING_DURATION, &metadata.editingDuration},
        {"templateName", VW_PROP_TEMPLATE_NAME, &metadata.templateName},
        {"templateFile", VW_PROP_TEMPLATE_FILE, &metadata.templateFile},
        {"templateStamp", VW_PROP_TEMPLATE_STAMP, &metadata.templateDate},
    }};
}

}  // namespace sdwhost_lib

extern "C" {

// Ends the life of every pointer the accessors gave out from this result; null is allowed and does
// nothing.
void sdwhost_result_free(sdwhost_result *result) { delete result; }

sdwhost_status sdwhost_result_status(const sdwhost_result *result) {
    return result ? result->status : SDWHOST_ERROR_INVALID_ARGUMENT;
}

const char *sdwhost_result_message(const sdwhost_result *result) {
    return result ? result->message.c_str() : nullptr;
}

const char *sdwhost_result_charset(const sdwhost_result *result) {
    return result ? result->charset.c_str() : nullptr;
}

int sdwhost_result_read_in_part(const sdwhost_result *result) {
    return result && result->readInPart ? 1 : 0;
}

int sdwhost_result_marked_as_writer(const sdwhost_result *result) {
    return result && result->markedAsWriter ? 1 : 0;
}

size_t sdwhost_result_warning_count(const sdwhost_result *result) {
    return result ? result->warnings.size() : 0;
}

const char *sdwhost_result_warning(const sdwhost_result *result, size_t index) {
    // The index counts from 0, so with two warnings 0 and 1 are valid and 2 gives null.
    if (!result || index >= result->warnings.size()) return nullptr;
    return result->warnings[index].c_str();
}

const sdwhost_document *sdwhost_result_document(const sdwhost_result *result) {
    return result && result->document ? &*result->document : nullptr;
}

}  // extern "C"
