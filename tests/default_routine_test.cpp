// SPDX-License-Identifier: MIT
// Routines the host leaves at SODummy: the filter does not call the default
// routine, which takes no arguments and gives no answer, so a break nobody
// answers never stops the body.
#include <gtest/gtest.h>

#include <string>

#include "sdwfilter.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"

namespace {

int32_t CountChar(uint32_t, VwUser user, VwUser) {
    ++*reinterpret_cast<int *>(user);
    return 0;
}

// A body of paragraphs read by a host that registers OutChar only.
struct CharOnlyCase {
    const char *name;
    int paragraphs;
};

class DefaultBreakRoutine : public ::testing::TestWithParam<CharOnlyCase> {};

TEST_P(DefaultBreakRoutine, NeverStopsTheBody) {
    sdwtest::RecordBuilder body;
    body.StreamHeader();
    for (int i = 0; i < GetParam().paragraphs; ++i) body.Text("abc");
    body.EndRecord();
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", body.Build()}});
    VwProc *proc = VwAllocProc();
    uint32_t out = 0;
    VwLocalUp(0, &out, proc);
    int chars = 0;
    VwSetSoRtn(VW_OUT_CHAR, reinterpret_cast<VwFunc>(CountChar), proc);
    VwSetUser(reinterpret_cast<VwUser>(&chars), 0, proc);
    VwFileInfo info;
    ASSERT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, proc), VW_STATUS_OK);
    VwStreamRead(storage->Handle(), proc);  // one call delivers the whole body
    EXPECT_EQ(chars, 3 * GetParam().paragraphs);
    VwStreamClose(storage->Handle(), proc);
    VwFreeProc(proc);
}

INSTANTIATE_TEST_SUITE_P(Bodies, DefaultBreakRoutine,
                         ::testing::Values(CharOnlyCase{"OneParagraph", 1},
                                           CharOnlyCase{"ManyParagraphs", 200}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
