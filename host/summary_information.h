// SPDX-License-Identifier: MIT
// The storage's "\005SummaryInformation" property set, which StarOffice
// writes beside "SfxDocumentInfo": the same stamps in UTC, and items the
// document information has no place for. Read with libgsf's property-set
// reader (gsf_doc_meta_data_read_from_msole), over the stream's bytes where
// the file is plain (see OleDocument::ReadPlainStream), else over libgsf's
// stream; "SfxDocumentInfo" stays the source of everything both hold.
#ifndef SDWHOST_SUMMARY_INFORMATION_H
#define SDWHOST_SUMMARY_INFORMATION_H

#include <gsf/gsf.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/document_model.h"
#include "host/ole_document.h"

namespace sdwhost {

// What the property set holds, as libgsf reads it.
struct SummaryInformation {
    // The stamps as UTC seconds since 1970 (libgsf keeps whole seconds).
    std::optional<int64_t> created;  // meta:creation-date
    std::optional<int64_t> changed;  // dc:date
    std::optional<int64_t> printed;  // gsf:last-printed
    // The editing time in seconds, when the set holds a plausible one.
    std::optional<int64_t> editingSeconds;
    std::vector<SummaryItem> items;  // other non-empty items, by libgsf's name
};

// Reads the set from the storage; unset when there is none. A set libgsf
// cannot read gives *problem in words and what it read.
std::optional<SummaryInformation> ReadSummaryInformation(const OleDocument &document,
                                                         std::string *problem);

// Completes the metadata: each precise stamp gets its offset and its UTC
// instant where the set's stamp is the same instant seen from a time zone
// (a whole number of quarter hours, at most 14 hours, away); a stamp the
// set gives otherwise is a warning, and the document's stamp is kept. The
// editing time where the document has none, and the set's other items,
// become summary items. Returns the warnings, in words.
std::vector<std::string> MergeSummaryInformation(const SummaryInformation &summary,
                                                 Metadata &metadata);

}  // namespace sdwhost

#endif
