// SPDX-License-Identifier: MIT
// The placeholders of one text record's run, kept while the run is
// delivered under extended delivery: the offsets in the stored run of the
// bytes 255 that stand for a character of their own (a soft hyphen), and
// the special character kind each is delivered as.
#ifndef SDWFILTER_FRAME_RUN_PLACEHOLDERS_H
#define SDWFILTER_FRAME_RUN_PLACEHOLDERS_H

#include <cstdint>

namespace sdw {

// A run with more placeholders than this delivers the later ones as the
// classic delivery does: not at all.
constexpr int kPlaceholdersMax = 256;

struct RunPlaceholders {
    uint16_t count;                      // entries used
    uint16_t next;                       // first entry not yet passed by the run
    uint16_t offsets[kPlaceholdersMax];  // ascending
    uint16_t kinds[kPlaceholdersMax];    // VW_SPECIAL_* of each
};

}  // namespace sdw

#endif
