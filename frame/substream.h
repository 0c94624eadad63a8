// SPDX-License-Identifier: MIT
// Opening and releasing the named sub-streams of the document's storage
// ("StarWriterDocument", "SwPageStyleSheets", "SfxDocumentInfo",
// "VersionList"), each read through a StreamReader of its own.
#ifndef SDWFILTER_FRAME_SUBSTREAM_H
#define SDWFILTER_FRAME_SUBSTREAM_H

#include "reader/stream_reader.h"
#include "sdwfilter.h"

namespace sdw {

// Asks the document's storage to open the sub-stream called name (Open with
// VW_OPEN_SUBSTREAM, VW_OPEN_READ, the document as parent) and puts a reader
// on it. Null when the storage has no such sub-stream or the reader cannot
// be made; nothing stays open then.
StreamReader *OpenSubStream(VwHostStream *document, const char *name);

// Frees the reader and closes the sub-stream it read. Null is ignored.
void ReleaseSubStream(StreamReader *reader);

}  // namespace sdw

#endif
