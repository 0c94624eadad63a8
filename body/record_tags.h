// SPDX-License-Identifier: MIT
// The record header of the body and page-style streams and the tags the
// filter knows: those the walker handles, and the statistics record the
// statistics scan looks for (the walker passes over it).
#ifndef SDWFILTER_BODY_RECORD_TAGS_H
#define SDWFILTER_BODY_RECORD_TAGS_H

#include <cstdint>

#include "sdwfilter.h"

namespace sdw {

// A record begins with a u32: tag in bits 0-7, the record's length in bytes
// (its 4 header bytes included) in bits 8-31.
constexpr uint32_t kRecordHeaderSize = 4;
inline uint8_t TagOf(uint32_t header) { return static_cast<uint8_t>(header & 0xFF); }
inline uint32_t LengthOf(uint32_t header) { return header >> 8; }

// The length of a record's body; a length below the header's own 4 bytes
// counts as an empty body, so the record ends where its header ends.
inline uint32_t RecordBodyLength(uint32_t length) {
    return length < kRecordHeaderSize ? 0 : length - kRecordHeaderSize;
}

enum KnownTag : uint8_t {
    kTagAttribute = 'A',   // short block with the attribute id, then per attribute
    kTagContainerE = 'E',  // short block, enter
    kTagFrameTable = 'F',  // the frames anchored to pages; see body/frame_table
    kTagRegion = 'I',      // two counted byte strings, 3 bytes; trailer after its content
    kTagContainerL = 'L',
    kTagContent = 'N',  // caught by the watches; short block, enter
    kTagContainerP = 'P',
    kTagGroup = 'S',  // enter at once
    kTagText = 'T',   // short block, one counted text run, enter
    kTagEnd = 'Z',
    kTagStatistics = 'd',  // the document's statistics; see properties/document_statistics
    kTagRepeat = 'i',      // u32 count: repeat the record read last
    kTagContainerLowL = 'l',
    kTagContainerLowP = 'p',
    kTagContainerR = 'r',  // short block and a counted byte string, enter
    kTagContainerT = 't',
    kTagEndOfStream = 0xFF,  // what a header read at the end of the stream gives
};

// The tag kind of an embedded text span.
constexpr uint32_t kEmbeddedTextTag = VW_TAG_EMBEDDED_TEXT;

}  // namespace sdw

#endif
