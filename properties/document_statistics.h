// SPDX-License-Identifier: MIT
// The body's statistics record (tag 'd'): the document's page, word and
// character counts, delivered as tagged properties.
#ifndef SDWFILTER_PROPERTIES_DOCUMENT_STATISTICS_H
#define SDWFILTER_PROPERTIES_DOCUMENT_STATISTICS_H

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// Scans the body's top-level records from the start of the stream for the
// first statistics record before the end record ('Z') and delivers its
// counts as VW_PROP_PAGES, VW_PROP_WORDS and VW_PROP_CHARACTERS. Leaves the
// body reader at the position it had on entry.
void ReadDocumentStatistics(const ProcContext *ctx, StreamReader *body);

}  // namespace sdw

#endif
