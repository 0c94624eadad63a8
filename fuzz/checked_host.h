// SPDX-License-Identifier: MIT
// The fuzz target's host: output routines that check what the filter hands
// them, fold every call into a hash (so runs can be compared without keeping
// their calls) and answer paragraph breaks as told.
#ifndef SDWFILTER_FUZZ_CHECKED_HOST_H
#define SDWFILTER_FUZZ_CHECKED_HOST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdwfilter.h"

namespace sdwfuzz {

enum class Answers {
    kNever,     // 0 to every paragraph break
    kAlways,    // 1 to every paragraph break
    kFromBits,  // bit i of the answer bytes for break i, round and round
};

struct CheckedHost {
    Answers answers = Answers::kNever;
    const uint8_t *answerBits = nullptr;
    size_t answerBytes = 0;
    uint64_t breaksAnswered = 0;

    uint64_t calls = 0;  // output routine calls
    uint64_t hash = 0xcbf29ce484222325u;
    bool ended = false;  // a kind-2 break since the last ClearEnded

    // The tables, rows and cells open (extended delivery's table spans, by
    // their begin ids): each begin must stand where its kind belongs, each
    // end close the innermost, and none be open at the document's end.
    std::vector<uint32_t> openTables;
    std::vector<uint32_t> notedTables;  // as they stood at VwStreamTell
    void NoteTables() { notedTables = openTables; }
    void BackToNotedTables() { openTables = notedTables; }

    // VwLocalUp, every routine the filter calls, VwSetUser(this, 0).
    void Attach(VwProc *proc);
};

}  // namespace sdwfuzz

#endif
