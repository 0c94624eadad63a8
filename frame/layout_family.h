// SPDX-License-Identifier: MIT
// The record layouts of the three generations of Writer documents. Files of
// StarOffice 3.x and 4.0 store some records with fewer or other fields than
// those of StarOffice 5; the body stream's header names the generation in
// its 7 leading bytes, and that choice holds for every stream of the
// document.
#ifndef SDWFILTER_FRAME_LAYOUT_FAMILY_H
#define SDWFILTER_FRAME_LAYOUT_FAMILY_H

#include <cstdint>

#include "reader/decoders.h"

namespace sdw {

enum class LayoutFamily : uint8_t {
    kWriter5 = 0,  // "SW5HDR" and anything not recognised: the current layouts
    kWriter3,      // "SW3HDR"
    kWriter4,      // "SW4HDR"
};

// The family a body stream header's 7 leading bytes name.
LayoutFamily LayoutFamilyOf(const uint8_t lead[kHeaderLeadBytes]);

// What differs between the families outside the typed attributes.
struct FamilyRules {
    // 'I': a counted byte string follows the region's content record.
    bool regionTrailer;
    // 'r': a counted byte string follows the short block.
    bool containerCountedBytes;
    // Reference attribute: u16 fields after its content record.
    uint8_t referenceTrailerU16s;
    // Reference attribute: a flags byte ends the record (and the trailer);
    // without it every reference is of kind 1.
    bool referenceFlags;
    // Statistics record 'd': five u16 and two u32, instead of three u16 and
    // four u32.
    bool shortStatistics;
    // "SfxDocumentInfo": a counted list of (counted text, u16) entries
    // follows the template's date and time.
    bool templateEntries;
};

const FamilyRules &RulesOf(LayoutFamily family);

}  // namespace sdw

#endif
