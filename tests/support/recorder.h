// SPDX-License-Identifier: MIT
// A recording host: registers every output routine the filter calls and logs
// each call, with its arguments and the two user values, as one line in the
// form of sdwcat's call trace ("OutChar 65", "OutBreak 1 0",
// "OutTagBegin 0xA0010004 6 6", ...).
#ifndef SDWFILTER_TESTS_RECORDER_H
#define SDWFILTER_TESTS_RECORDER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sdwfilter.h"

namespace sdwtest {

// The second user value every recorder passes; the first is its address.
constexpr VwUser kRecorderUser2 = 0x5D3C0DE;

struct RecordedCall {
    std::string line;
    VwUser user1;
    VwUser user2;
};

struct Recorder {
    std::vector<RecordedCall> calls;
    // The answer to each OutBreak call; returns 0 when unset.
    std::function<int32_t(uint32_t kind)> breakAnswer;

    // VwLocalUp, every routine, VwSetUser(this, kRecorderUser2).
    void Attach(VwProc *proc);
    std::vector<std::string> Lines() const;
    // Only the lines whose routine name is one of names (space-separated).
    std::vector<std::string> Lines(const std::string &names) const;
    // The delivered characters as text: OutChar codes as bytes (codes above
    // 255 as "<U+XXXX>"), a tab for OutSpecialChar, "\n" for a kind-1 break,
    // "<END>" for a kind-2 break, "[" ID ":" and "]" around tag spans.
    std::string Text() const;
    void Clear() { calls.clear(); }
    // True when every call carried (this, kRecorderUser2) as its user values.
    bool UserValuesIntact() const;
};

}  // namespace sdwtest

#endif
