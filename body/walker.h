// SPDX-License-Identifier: MIT
// The record walker over the body and page-style streams.
#ifndef SDWFILTER_BODY_WALKER_H
#define SDWFILTER_BODY_WALKER_H

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// The stream walked: the page styles (from their stream header, stopped
// only by the end record) or the body (stopped by a break the host answered
// non-zero, too, and remembering across calls what a repeat record repeats).
enum WalkMode : int { kPageStyleMode = 0, kBodyMode = 1 };

// How far a walk goes: until it stops by itself, or one record only (as a
// repeat record repeats the record before it).
enum WalkExtent : int { kWalkUntilStopped = 0, kWalkOneRecord = 1 };

// Walks records from the reader's position (in page-style mode, from the
// stream header) until the end record, the end of the stream or a paragraph
// break the host answered non-zero; with kWalkOneRecord, one record only.
void WalkRecords(StreamReader *reader, WalkMode mode, WalkExtent extent, ProcContext *ctx);

}  // namespace sdw

#endif
