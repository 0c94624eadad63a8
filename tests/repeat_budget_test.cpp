// Repeat records cannot make a small document cost unbounded work: all the
// repetitions of one document together read at most a fixed budget again.
#include <gtest/gtest.h>

#include "sdwfilter.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"

namespace {

struct Counted {
    uint64_t chars = 0;
    uint64_t breaks = 0;
    bool ended = false;
};

int32_t CountChar(uint32_t, VwUser user, VwUser) {
    ++reinterpret_cast<Counted *>(user)->chars;
    return 0;
}

int32_t CountBreak(uint32_t kind, uint32_t, VwUser user, VwUser) {
    auto *counted = reinterpret_cast<Counted *>(user);
    if (kind == VW_BREAK_DOCUMENT) counted->ended = true;
    else ++counted->breaks;
    return 0;
}

Counted ConvertCounting(const sdwtest::Bytes &body) {
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", body}});
    VwProc *proc = VwAllocProc();
    uint32_t out;
    VwLocalUp(0, &out, proc);
    VwSetSoRtn(VW_OUT_CHAR, reinterpret_cast<VwFunc>(CountChar), proc);
    VwSetSoRtn(VW_OUT_BREAK, reinterpret_cast<VwFunc>(CountBreak), proc);
    Counted counted;
    VwSetUser(reinterpret_cast<VwUser>(&counted), 0, proc);
    VwFileInfo info;
    EXPECT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, proc), 0);
    for (int reads = 0; !counted.ended && reads < 10; ++reads) VwStreamRead(storage->Handle(), proc);
    VwStreamClose(storage->Handle(), proc);
    VwFreeProc(proc);
    return counted;
}

TEST(RepeatBudget, ManyRepeatRecordsOfALongTextStopAtTheBudget) {
    // 300 repeat records of 65,535 repetitions each, after a text of 1,000
    // bytes: unbounded, nearly twenty billion characters.
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text(std::string(1000, 'x'));
    for (int i = 0; i < 300; ++i) body.Repeat(0xFFFF);
    body.Text("after");
    Counted counted = ConvertCounting(body.Build());
    EXPECT_TRUE(counted.ended);
    // Each repetition reads the text record again: 4 + 1 + 2 + 1000 bytes.
    const uint64_t repetitions = (16u << 20) / 1007;
    EXPECT_LE(counted.chars, (repetitions + 2) * 1000 + 5);
    EXPECT_GE(counted.chars, repetitions * 1000) << "repetitions up to the budget are made";
}

TEST(RepeatBudget, OrdinaryRepetitionsAreAllMade) {
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text("abc").Repeat(1000).Text("d");
    Counted counted = ConvertCounting(body.Build());
    EXPECT_EQ(counted.chars, 3u * 1001 + 1);
    EXPECT_EQ(counted.breaks, 1002u);
}

}  // namespace
