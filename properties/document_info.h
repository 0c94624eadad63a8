// The "SfxDocumentInfo" stream: the document's summary information,
// delivered as tagged properties.
#ifndef SDWFILTER_PROPERTIES_DOCUMENT_INFO_H
#define SDWFILTER_PROPERTIES_DOCUMENT_INFO_H

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// Walks the stream's fixed layout from the reader's position (0 on a new
// reader) to the revision number and delivers, in layout order: creation
// author and date, change author and date, print date, title, subject,
// comment, keywords, the four user field values, editing time, revision.
// Empty texts and invalid dates and times are left out.
void ReadDocumentInfo(const ProcContext *ctx, StreamReader *reader);

}  // namespace sdw

#endif
