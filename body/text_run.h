// SPDX-License-Identifier: MIT
// Counted text runs: a u16 count, then that many bytes, one character code
// each, delivered untranslated.
#ifndef SDWFILTER_BODY_TEXT_RUN_H
#define SDWFILTER_BODY_TEXT_RUN_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// Whether a run with a count of 0 ends with a break too: a text record's run
// always does (it is a paragraph, empty or not), a typed attribute's only
// when its count is not 0.
enum RunBreak : int { kBreakUnlessEmpty = 0, kBreakAlways = 1 };

// Reads one run at the reader's position and delivers it: 9 as a tab, 10 as
// a kind-1 break, 255 not at all, any other byte as OutChar. A run with a
// non-zero count (or any run with kBreakAlways) ends with a kind-1 break,
// whose answer (low 16 bits) is the result; otherwise the result is 0. The
// run stops at the first byte request that meets the end of the stream.
uint16_t DeliverTextRun(StreamReader *reader, ProcContext *ctx, RunBreak closing);

// The run of a text record ending at recordEnd (force 1) under extended
// delivery: a line feed is a VW_BREAK_LINE break (its answer not looked
// at), a byte 255 that one of the record's placeholder attributes names is
// delivered as that special character (OutSpecialChar), everything else as
// DeliverTextRun delivers it.
uint16_t DeliverRecordTextRun(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd);

// The run of a body text record as DeliverRecordTextRun delivers it, and
// ctx->extended.run notes where its characters fall, for the anchors of the
// attributes the record holds: a line break and a placeholder's character
// count one character each.
uint16_t DeliverMarkedTextRun(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd);

// Counts a kind-1 break as a paragraph of the body's own text when the body
// walk is delivering them under extended delivery and no reference or frame
// span is open. Called right before each such OutBreak.
void NoteParagraphBreak(ProcContext *ctx);

}  // namespace sdw

#endif
