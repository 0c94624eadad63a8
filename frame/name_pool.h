// SPDX-License-Identifier: MIT
// What extended delivery keeps of the body's name pool: the pool id of each
// name, so that a paragraph's style can be told for one of StarOffice's
// own (see body/name_pool).
#ifndef SDWFILTER_FRAME_NAME_POOL_H
#define SDWFILTER_FRAME_NAME_POOL_H

#include <cstdint>

namespace sdw {

// Names whose pool ids are kept; a paragraph whose style comes later in
// the pool is no heading. Documents StarOffice wrote hold a few hundred.
constexpr int kMaxPoolNames = 1024;

struct NamePool {
    uint16_t count;                   // names kept
    uint16_t poolIds[kMaxPoolNames];  // 0xFFFF: a name of the document's own
    // The paragraph style of the style sheets of the same name (an index
    // in the StyleSheetTable); 0xFFFF: none, or the sheets were not read.
    uint16_t paragraphStyles[kMaxPoolNames];
};

}  // namespace sdw

#endif
