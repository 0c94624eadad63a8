// The record walker over the body and page-style streams.
#ifndef SDWFILTER_BODY_WALKER_H
#define SDWFILTER_BODY_WALKER_H

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

enum WalkMode : int { kPageStyleMode = 0, kBodyMode = 1 };

// Walks records from the reader's position (in page-style mode, from the
// stream header) until the end record, the end of the stream or a paragraph
// break the host answered non-zero; with single non-zero, one record only.
void WalkRecords(StreamReader *reader, int mode, int single, ProcContext *ctx);

}  // namespace sdw

#endif
