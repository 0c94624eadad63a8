// SPDX-License-Identifier: MIT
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

// Under extended delivery, walks the same layout again from the reader's
// position (0) and delivers what ReadDocumentInfo leaves out, in layout
// order: the three stamps as date-times, the last print stamp's name, the
// user fields as name and value pairs, the template's name, file name and
// date-time, and the editing time as a duration.
void ReadExtendedDocumentInfo(const ProcContext *ctx, StreamReader *reader);

// The list files of Writer 3.x and 4.0 hold after the template's date and
// time: a u16 count and that many entries of a counted text and a u16,
// passed over up to the end of the stream.
void SkipTemplateEntries(StreamReader *reader);

}  // namespace sdw

#endif
