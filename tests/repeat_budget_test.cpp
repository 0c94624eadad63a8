// Repeat records cannot make a small document cost unbounded work: all the
// repetitions of one document together read at most a fixed budget again.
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

TEST(RepeatBudget, ManyRepeatRecordsOfALongTextStopAtTheBudget) {
    // 300 repeat records of 65,535 repetitions each, after a text of 1,000
    // bytes: unbounded, nearly twenty billion characters.
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text(std::string(1000, 'x'));
    for (int i = 0; i < 300; ++i) body.Repeat(0xFFFF);
    body.Text("after");
    sdwtest::CountingHost counted = ConvertCounting(body.Build());
    EXPECT_TRUE(counted.ended);
    // Each repetition reads the text record again: 4 + 1 + 2 + 1000 bytes.
    const uint64_t repetitions = (16u << 20) / 1007;
    EXPECT_LE(counted.chars, (repetitions + 2) * 1000 + 5);
    EXPECT_GE(counted.chars, repetitions * 1000) << "repetitions up to the budget are made";
}

TEST(RepeatBudget, OrdinaryRepetitionsAreAllMade) {
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text("abc").Repeat(1000).Text("d");
    sdwtest::CountingHost counted = ConvertCounting(body.Build());
    EXPECT_EQ(counted.chars, 3u * 1001 + 1);
    EXPECT_EQ(counted.paragraphBreaks, 1002u);
}

}  // namespace
