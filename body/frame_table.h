// SPDX-License-Identifier: MIT
// The body's frame table (a record of tag 'F'): the frames anchored to a
// page, whose text extended delivery passes to the host as embedded text
// spans of their own.
#ifndef SDWFILTER_BODY_FRAME_TABLE_H
#define SDWFILTER_BODY_FRAME_TABLE_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// What a frame's paragraphs get besides their text: nothing (the page
// styles' frames, a repetition), or the style, kind, list item, emphasis
// and break a body paragraph gets (the body's walk under extended delivery).
enum FrameParagraphs : int { kFrameTextOnly = 0, kFrameStructure = 1 };

// Delivers the text of each text frame in the table whose body (length
// bytes) begins at the reader's position, one span per frame, and leaves the
// reader at the end of the table, where skipping it would have left it.
// Returns the last non-zero answer of the host to the frames' paragraph
// breaks, or 0.
uint16_t DeliverFrameTable(StreamReader *reader, ProcContext *ctx, uint32_t length,
                           FrameParagraphs paragraphs);

// A frame kept in a body paragraph: the frame record ('l', the same layout
// as a frame of the table) whose header the reader stands at, length bytes
// in all, walked as a table holding that frame alone. A frame with text
// gets its anchor (paragraph, offset 0) right before its object. Leaves the
// reader at the frame's end; the result is as DeliverFrameTable's.
uint16_t DeliverParagraphFrame(StreamReader *reader, ProcContext *ctx, uint32_t length,
                               uint32_t paragraph, FrameParagraphs paragraphs);

}  // namespace sdw

#endif
