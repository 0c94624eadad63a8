// SPDX-License-Identifier: MIT
// The "VersionList" stream: the document's version history, delivered as
// tagged properties.
#ifndef SDWFILTER_PROPERTIES_VERSION_LIST_H
#define SDWFILTER_PROPERTIES_VERSION_LIST_H

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// Reads the version list from the reader's position (0 on a new reader) and
// delivers each entry, in stream order, as up to three properties: its first
// text (VW_PROP_VERSION_TEXT), its second text (VW_PROP_VERSION_COMMENT) and
// its date (VW_PROP_VERSION_DATE). Stops at the end of the stream even when
// the entry count announces more.
void ReadVersionList(const ProcContext *ctx, StreamReader *reader);

}  // namespace sdw

#endif
