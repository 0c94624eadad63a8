// SPDX-License-Identifier: MIT
// Repeat records cannot make a small document cost work beyond its size: all
// the repetitions of one document together read again at most 64 KiB and 16
// bytes for every stream byte before the repeat record.
#include <gtest/gtest.h>

#include "sdwfilter.h"
#include "tests/support/counting_host.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"

namespace {

sdwtest::CountingHost ConvertCounting(const sdwtest::Bytes &body) {
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", body}});
    return sdwtest::ConvertCounting(*storage);
}

// The budget of a repeat record whose count ends at position after: 64 KiB
// and 16 bytes for every stream byte before it.
uint64_t BudgetAt(uint64_t after) { return (64u << 10) + 16 * after; }

TEST(RepeatBudget, ManyRepeatRecordsOfALongTextStopAtTheBudget) {
    // 300 repeat records of 65,535 repetitions each, after a text of 1,000
    // bytes: unbounded, nearly twenty billion characters.
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text(std::string(1000, 'x'));
    for (int i = 0; i < 300; ++i) body.Repeat(0xFFFF);
    body.Text("after");
    const sdwtest::Bytes bytes = body.Build();
    sdwtest::CountingHost counted = ConvertCounting(bytes);
    EXPECT_TRUE(counted.ended);
    // Each repetition reads the text record again: 4 + 1 + 2 + 1000 bytes.
    // The last repeat record's count ends 8 + 1007 + 300 * 8 bytes in.
    const uint64_t repetitions = BudgetAt(8 + 1007 + 300 * 8) / 1007;
    EXPECT_LE(counted.chars, (repetitions + 2) * 1000 + 5);
    EXPECT_GE(counted.chars, repetitions * 1000) << "repetitions up to the budget are made";
}

// Whatever the repeated record, a body of n bytes delivers at most its own
// bytes once, the budget again and the one repetition that crosses it.
struct HostileRepeat {
    const char *name;
    size_t textLength;  // the repeated text record's text
    int repeatRecords;  // repeat records of count 0xFFFFFFFF after it
};

class RepeatBudgetBound : public ::testing::TestWithParam<HostileRepeat> {};

TEST_P(RepeatBudgetBound, CharactersGrowWithTheBodyOnly) {
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text(std::string(GetParam().textLength, 'x'));
    for (int i = 0; i < GetParam().repeatRecords; ++i) body.Repeat(0xFFFFFFFF);
    const sdwtest::Bytes bytes = body.Build();
    sdwtest::CountingHost counted = ConvertCounting(bytes);
    EXPECT_TRUE(counted.ended);
    EXPECT_LE(counted.chars, bytes.size() + BudgetAt(bytes.size()) + GetParam().textLength);
    EXPECT_GE(counted.chars, BudgetAt(0) / (GetParam().textLength + 7) * GetParam().textLength);
}

INSTANTIATE_TEST_SUITE_P(Bodies, RepeatBudgetBound,
                         ::testing::Values(HostileRepeat{"OneByteTextOneRepeat", 1, 1},
                                           HostileRepeat{"OneByteTextManyRepeats", 1, 2000},
                                           HostileRepeat{"LongestTextOneRepeat", 0xFFFF, 1},
                                           HostileRepeat{"MiddleTextManyRepeats", 300, 500}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RepeatBudget, OrdinaryRepetitionsAreAllMade) {
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text("abc").Repeat(1000).Text("d");
    sdwtest::CountingHost counted = ConvertCounting(body.Build());
    EXPECT_EQ(counted.chars, 3u * 1001 + 1);
    EXPECT_EQ(counted.paragraphBreaks, 1002u);
}

}  // namespace
