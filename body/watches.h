// SPDX-License-Identifier: MIT
// The two watches: each waits for the reader to reach the end of the first
// content record ('N') met after it was armed, because a trailer of the
// record that armed it follows there.
//
//   watch 1, armed by a region record: its trailer (a u16 count and that
//            many bytes) is passed over;
//   watch 2, armed by a reference attribute: its trailer (a u16 and the
//            flags byte) is passed over and its embedded text span closed.
//
// A watch lives in the context (flag, start, length), so it carries over
// from one walk to the next. Length 0 means nothing caught yet.
#ifndef SDWFILTER_BODY_WATCHES_H
#define SDWFILTER_BODY_WATCHES_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// Arms a watch afresh: an earlier armed one is forgotten.
void ArmRegionWatch(ProcContext *ctx);
void ArmReferenceWatch(ProcContext *ctx);

// A content record whose body begins at bodyStart: each armed watch that has
// caught nothing yet catches it.
void CatchContentRecord(ProcContext *ctx, uint32_t bodyStart, uint32_t bodyLength);

// After every record: a watch whose caught content record ends exactly where
// the reader stands passes over its trailer and is cleared (watch 1 first).
void RunWatchChecks(StreamReader *reader, ProcContext *ctx);

}  // namespace sdw

#endif
