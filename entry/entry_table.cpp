// SPDX-License-Identifier: MIT
// The entry table the host asks for once, and the two entry points that do
// nothing.
#include "sdwfilter.h"

namespace {

// Which slots a version fills: slots first to last, when version >= minimum.
struct SlotRange {
    int first;
    int last;
    uint16_t minimumVersion;
    VwFunc entry;  // null for slots that are cleared
};

VwFunc Entry(auto *function) { return reinterpret_cast<VwFunc>(function); }

}  // namespace

extern "C" {

VW_API void VW_CALL SODummy(void) {}

#if !defined(_WIN32)
// One function under four names; on Windows the module definition file
// exports the other three names.
VW_API void VW_CALL VwGetSectionDataFunc(void) __attribute__((alias("SODummy")));
VW_API void VW_CALL VwSetSectionDataFunc(void) __attribute__((alias("SODummy")));
VW_API void VW_CALL VwStreamReadRecord(void) __attribute__((alias("SODummy")));
#endif

VW_API uint16_t VW_CALL VwDoSpecial(void) { return 0; }

VW_API void VW_CALL VwGetRtns(VwFunc *table, uint16_t version) {
    table[34] = nullptr;
    table[35] = nullptr;
    if (version == 0) return;
    const SlotRange ranges[] = {
        {0, 0, 1, Entry(VwStreamOpen)},
        {1, 1, 1, Entry(VwStreamSection)},
        {2, 2, 1, Entry(VwStreamRead)},
        {3, 3, 1, Entry(VwStreamTell)},
        {4, 4, 1, Entry(VwStreamSeek)},
        {5, 5, 1, Entry(VwGetInfo)},
        {6, 6, 1, Entry(VwGetData)},
        {7, 7, 1, Entry(VwSetData)},
        {8, 8, 1, Entry(VwLocalUp)},
        {9, 9, 1, Entry(VwLocalDown)},
        {10, 10, 1, Entry(VwAllocProc)},
        {11, 11, 1, Entry(VwFreeProc)},
        {12, 12, 1, Entry(VwSetUser)},
        {13, 13, 1, Entry(VwSetSoRtn)},
        {14, 14, 1, Entry(VwStreamClose)},
        {15, 16, 1, nullptr},
        {17, 17, 1, Entry(SODummy)},
        {18, 18, 19, Entry(VwDoSpecial)},
        {19, 22, 23, nullptr},
        {23, 33, 30, nullptr},
    };
    for (const SlotRange &range : ranges) {
        if (version < range.minimumVersion) continue;
        for (int slot = range.first; slot <= range.last; ++slot) table[slot] = range.entry;
    }
}

}  // extern "C"
