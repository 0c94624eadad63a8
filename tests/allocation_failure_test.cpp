// SPDX-License-Identifier: MIT
// Whole conversions with the Nth allocation failing, for every N until the
// conversion needs no more: each entry point gives its status (VwAllocProc
// null, VwStreamOpen and VwStreamSection 9, or a version list read as
// absent), every sub-stream opened is closed once, the storage never, and
// no block stays allocated.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sdwfilter.h"
#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::Bytes;

constexpr char kBody[] = "StarWriterDocument";
constexpr char kInfo[] = "SfxDocumentInfo";
constexpr char kVersions[] = "VersionList";
constexpr char kPageStyles[] = "SwPageStyleSheets";

struct StorageCase {
    const char *name;
    std::string_view lead;  // the body's stream header lead
    bool versions;          // the storage holds "VersionList"
};

std::unique_ptr<sdwtest::MemoryStorage> StorageFor(const StorageCase &c) {
    sdwtest::RecordBuilder body;
    body.StreamHeader(0, c.lead).Text("Body one");
    body.Raw(sdwtest::BuildStatisticsRecord({.pages = 2, .words = 5, .characters = 27}));
    body.Text("Body two").EndRecord();
    sdwtest::RecordBuilder pages;
    pages.StreamHeader(0, c.lead).Text("Page header").EndRecord();
    auto storage = sdwtest::MakeStorage({{kBody, body.Build()},
                                         {kInfo, sdwtest::BuildDocumentInfo({})},
                                         {kPageStyles, pages.Build()}});
    if (c.versions)
        storage->streams[kVersions] =
            sdwtest::BuildVersionList({.entries = {sdwtest::VersionEntry{"v1", "", {}, 20150603}}});
    return storage;
}

// What a failure of allocation n does: the context is allocation 1; then
// each reader takes two (its record, its buffer), in the order body,
// document information, version list, page styles.
struct Expected {
    bool context;
    uint16_t open;     // 0xFFFF: not called
    uint16_t section;  // 0xFFFF: not called
    bool versionsLost;
};

Expected ExpectedFor(int n, bool versions) {
    if (n == 1) return {false, 0xFFFF, 0xFFFF, false};
    if (n <= 3) return {true, VW_STATUS_FAILED, 0xFFFF, false};
    if (n <= 5) return {true, VW_STATUS_OK, VW_STATUS_FAILED, false};
    if (versions && n <= 7) return {true, VW_STATUS_OK, VW_STATUS_OK, true};
    return {true, VW_STATUS_OK, VW_STATUS_FAILED, false};
}

class AllocationFailure : public ::testing::TestWithParam<StorageCase> {};

TEST_P(AllocationFailure, EveryFailingAllocationGivesItsStatusAndLeavesNothing) {
    const long madeBefore = sdwtest::AllocationsMade();
    const sdwtest::Conversion whole = sdwtest::Convert(*StorageFor(GetParam()));
    const long needed = sdwtest::AllocationsMade() - madeBefore;
    ASSERT_TRUE(whole.ended);
    EXPECT_EQ(needed, GetParam().versions ? 9 : 7);
    for (int n = 1; n <= needed; ++n) {
        SCOPED_TRACE("failing allocation " + std::to_string(n));
        auto storage = StorageFor(GetParam());
        const std::ptrdiff_t blocks = sdwtest::OutstandingBlocks();
        sdwtest::FailAllocation(n);
        const sdwtest::Conversion failed = sdwtest::Convert(*storage);
        sdwtest::FailAllocation(0);
        const Expected expected = ExpectedFor(n, GetParam().versions);
        EXPECT_EQ(failed.openStatus, expected.open);
        EXPECT_EQ(failed.sectionStatus, expected.section);
        EXPECT_EQ(sdwtest::OutstandingBlocks(), blocks);
        EXPECT_TRUE(storage->AllClosedOnce());
        EXPECT_EQ(storage->calls.close, 0);
        for (const auto &stream : storage->opened) EXPECT_EQ(stream->callsAfterClose, 0);
        if (expected.versionsLost) {
            EXPECT_TRUE(failed.ended);
            EXPECT_EQ(failed.text.find("[57:v1]"), std::string::npos) << failed.text;
            EXPECT_NE(failed.text.find("Body two"), std::string::npos) << failed.text;
        } else if (expected.section == VW_STATUS_FAILED) {
            EXPECT_FALSE(failed.ended);
            EXPECT_EQ(failed.text.find("Body"), std::string::npos) << failed.text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, AllocationFailure,
                         ::testing::Values(StorageCase{"Writer5", sdwtest::kWriter5Lead, true},
                                           StorageCase{"Writer5NoVersions", sdwtest::kWriter5Lead,
                                                       false},
                                           StorageCase{"Writer4", sdwtest::kWriter4Lead, true},
                                           StorageCase{"Writer3", sdwtest::kWriter3Lead, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
