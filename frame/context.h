// SPDX-License-Identifier: MIT
// The procedure context: one heap block per document conversion, holding all
// of the filter's state for it. The host sees it only as an opaque VwProc.
#ifndef SDWFILTER_FRAME_CONTEXT_H
#define SDWFILTER_FRAME_CONTEXT_H

#include <cstdint>

#include "frame/layout_family.h"
#include "frame/run_placeholders.h"
#include "sdwfilter.h"

namespace sdw {

struct StreamReader;
struct StructureState;

// What VwGetData and VwSetData copy: exactly 12 bytes, three u32 in order.
struct SaveBlock {
    uint32_t savedPosition;  // body position recorded by VwStreamTell
    uint32_t nextObjectId;   // next object id the walker hands out
    uint32_t nextTagId;      // next embedded text tag id the walker hands out
};
static_assert(sizeof(SaveBlock) == VW_SAVE_BLOCK_SIZE, "the save block is 12 bytes");

// The filter's own area, reset by VwStreamOpen at the start of each document.
// Its size as laid out is what VwGetInfo code 2 reports (44 on 32-bit).
struct FilterArea {
    SaveBlock save;
    StreamReader *propertyReader;  // sub-stream VwStreamSection is reading now
    StreamReader *bodyReader;      // "StarWriterDocument"; null when closed
    uint8_t spanOpen;              // an object attribute's span is open
    uint8_t endWatch1;             // region record waits for its content's end
    uint32_t endWatch1Start;
    uint32_t endWatch1Length;
    uint8_t endWatch2;  // reference attribute waits for its content's end
    uint32_t endWatch2Start;
    uint32_t endWatch2Length;
};
static_assert(sizeof(void *) != 4 || sizeof(FilterArea) == 44,
              "the filter's area is 44 bytes on 32-bit targets");

// Where a later VwStreamRead goes on: the body walk's remembered start (the
// header of the last record read, which a repeat record repeats) survives
// the return to the host, so stopping after a paragraph changes nothing.
// VwStreamTell notes it with the position; VwStreamSeek brings it back.
struct BodyResume {
    uint32_t repeatStart;       // remembered start of the body walk; 0: none
    uint32_t notedPosition;     // position VwStreamTell noted last
    uint32_t notedRepeatStart;  // remembered start at that moment
    uint8_t noted;              // VwStreamTell has noted a position
};

// Where a body text run's characters fall, kept while extended delivery is
// on so that the attributes of its text record can say where they stand:
// the run's body paragraph, and the offsets in the run of the bytes that
// move the delivered position otherwise than by one (a line feed begins a
// paragraph, a byte 255 is dropped).
constexpr int kMarkedBytesMax = 256;

struct RunMarks {
    uint32_t recordEnd;                     // end of the text record holding the run; 0: none
    uint32_t firstParagraph;                // body paragraphs delivered before the run
    uint16_t runLength;                     // the run's stored bytes
    uint16_t markCount;                     // entries of offsets used
    uint8_t lineFeed[kMarkedBytesMax / 8];  // bit i: offsets[i] is a line feed
    uint16_t offsets[kMarkedBytesMax];      // ascending
};

// Extended delivery (global option 113), and what it keeps per document.
struct ExtendedState {
    uint8_t on;                 // the host asked for it when the document opened
    uint8_t countsBreaks;       // the body walk is delivering body paragraphs
    uint8_t inFrame;            // a frame's text is being delivered
    uint32_t bodyParagraphs;    // kind-1 breaks of the body's own text so far
    RunMarks run;               // the last body text run outside spans
    StructureState *structure;  // tables and name pool; null unless asked for and made
    // Both as they stood when VwStreamTell noted its position, brought back
    // by VwStreamSeek to that position as the id counters are.
    uint32_t notedParagraphs;
    RunMarks notedRun;
    // The placeholders of the text record whose run is being delivered.
    RunPlaceholders placeholders;
};

// One place per routine id of the catalogue plus two spare ones.
constexpr int kRoutinePlaces = 145;

struct ProcContext {
    FilterArea area;
    BodyResume resume;
    // Bytes the repeat records of this document have read again so far; a
    // document may make the walker read only so much twice.
    uint32_t repeatedBytes;
    // The record layouts of this document, from its body stream's header.
    LayoutFamily family;
    ExtendedState extended;
    VwFunc routines[kRoutinePlaces];
    VwUser user1;
    VwUser user2;
    ProcContext *self;  // the heap block VwFreeProc returns
};

inline ProcContext *ContextOf(VwProc *proc) { return reinterpret_cast<ProcContext *>(proc); }

}  // namespace sdw

#endif
