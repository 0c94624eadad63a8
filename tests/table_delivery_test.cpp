// SPDX-License-Identifier: MIT
// Tables under extended delivery: each table, row and cell of the body is
// announced where it begins and ends, nested as the records are; without
// the option the calls are those of the classic delivery, and damaged
// tables still give balanced, nested spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdwhostutil.h"
#include "tests/support/conversion.h"
#include "tests/support/damage_sweep.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"
#include "tests/support/recorded_point.h"
#include "tests/support/recorder.h"
#include "tests/support/table_bodies.h"
#include "tests/support/structure_runs.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::Extended;
using sdwtest::RecordBuilder;
using sdwtest::WithoutStructure;

// The table spans' property ids: 576 to 581.
bool IsTableSpanBegin(const std::string &line) {
    for (uint32_t id = VW_PROP_TABLE_BEGIN; id <= VW_PROP_CELL_END; ++id)
        if (line.starts_with("OutTagBegin 0xA0010004 " + std::to_string(id) + " ")) return true;
    return false;
}

// The lines equal to line.
size_t Count(const std::vector<std::string> &lines, const std::string &line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Any span of the ids the structure takes, 576 to 587.
bool IsStructureSpanBegin(const std::string &line) {
    for (uint32_t id = VW_PROP_TABLE_BEGIN; id <= VW_PROP_SECTION_END; ++id)
        if (line.starts_with("OutTagBegin 0xA0010004 " + std::to_string(id) + " ")) return true;
    return false;
}

// The calls without the structure's spans (their begin, characters and
// end): the classic calls.
std::vector<std::string> WithoutTableSpans(const std::vector<std::string> &lines) {
    std::vector<std::string> kept;
    bool inSpan = false;
    for (const std::string &line : lines) {
        if (!inSpan && IsStructureSpanBegin(line)) inSpan = true;
        if (inSpan) {
            inSpan = !line.starts_with("OutTagEnd 0xA0010004");
            continue;
        }
        kept.push_back(line);
    }
    return kept;
}

// The table spans as "[id:number]" in order.
std::vector<std::pair<uint32_t, std::string>> TableSpans(const std::vector<std::string> &lines) {
    std::vector<std::pair<uint32_t, std::string>> spans;
    bool inSpan = false;
    for (const std::string &line : lines) {
        if (!inSpan && IsTableSpanBegin(line)) {
            inSpan = true;
            spans.emplace_back(std::stoul(line.substr(23)), "");
            continue;
        }
        if (!inSpan) continue;
        if (line.starts_with("OutTagEnd 0xA0010004")) {
            inSpan = false;
        } else if (line.starts_with("OutChar ")) {
            spans.back().second += static_cast<char>(std::stoi(line.substr(8)));
        }
    }
    return spans;
}

// Every begin is closed by its own end with the same number, innermost
// first; a row stands directly in a table, a cell in a row, a table in the
// body's text or in a cell; all are closed before the end of the document.
::testing::AssertionResult NestsSoundly(const std::vector<std::string> &lines) {
    std::vector<std::pair<uint32_t, std::string>> open;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line == "OutBreak 2 0" && !open.empty())
            return ::testing::AssertionFailure() << "open at the end of the document";
        if (!IsTableSpanBegin(line)) continue;
        const uint32_t id = static_cast<uint32_t>(std::stoul(line.substr(23)));
        std::string number;
        size_t j = i + 1;
        for (; j < lines.size() && lines[j].starts_with("OutChar "); ++j)
            number += static_cast<char>(std::stoi(lines[j].substr(8)));
        if (j >= lines.size() || !lines[j].starts_with("OutTagEnd 0xA0010004") || number.empty())
            return ::testing::AssertionFailure() << "span " << id << " is not a number";
        const bool begin = (id - VW_PROP_TABLE_BEGIN) % 2 == 0;
        const uint32_t kind = (id - VW_PROP_TABLE_BEGIN) / 2;  // 0 table, 1 row, 2 cell
        if (begin) {
            const uint32_t inner = open.empty() ? 3 : (open.back().first - VW_PROP_TABLE_BEGIN) / 2;
            const bool placed = kind == 0 ? (open.empty() || inner == 2) : inner + 1 == kind;
            if (!placed) return ::testing::AssertionFailure() << "span " << id << " misplaced";
            open.emplace_back(id, number);
        } else {
            if (open.empty() || open.back().first + 1 != id || open.back().second != number)
                return ::testing::AssertionFailure() << "end " << id << " does not match";
            open.pop_back();
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(TableDelivery, WithoutTheOptionTheCallsAreTheClassicOnes) {
    const Bytes body = sdwtest::TableBody(sdwtest::kWriter5Lead);
    const auto plain = sdwtest::ConvertBody(body);
    ConversionOptions zero;
    zero.extendedDelivery = 0;
    EXPECT_EQ(sdwtest::ConvertBody(body, zero).lines, plain.lines);
    EXPECT_TRUE(TableSpans(plain.lines).empty());
    EXPECT_EQ(plain.text, "Before\nA1\nB1\nA2\nB2\nmore\ninner\nAfter\n<END>");
}

TEST(TableDelivery, TablesRowsAndCellsStandBetweenTheirParagraphs) {
    for (std::string_view lead :
         {sdwtest::kWriter5Lead, sdwtest::kWriter4Lead, sdwtest::kWriter3Lead}) {
        SCOPED_TRACE(std::string(lead.data()));
        const auto run = sdwtest::ConvertBody(sdwtest::TableBody(lead), Extended());
        EXPECT_EQ(run.text,
                  "Before\n"
                  "[576:1][578:0][580:0]A1\n[581:0][580:1]B1\n[581:1][579:0]"
                  "[578:1][580:0]A2\n[581:0][580:1]B2\nmore\n"
                  "[576:2][578:0][580:0]inner\n[581:0][579:0][577:2]"
                  "[581:1][579:1][577:1]After\n<END>");
        EXPECT_TRUE(NestsSoundly(run.lines));
        EXPECT_EQ(WithoutTableSpans(run.lines), WithoutStructure(sdwtest::TableBody(lead)));
    }
}

TEST(TableDelivery, AHostThatStopsAfterEveryParagraphGetsTheSameCalls) {
    const Bytes body = sdwtest::TableBody(sdwtest::kWriter5Lead);
    const auto stopped = sdwtest::ConvertBody(body, Extended(true));
    ASSERT_TRUE(stopped.ended);
    EXPECT_EQ(stopped.lines, sdwtest::ConvertBody(body, Extended()).lines);
}

// A table cut short by the end of the stream, and records that stand
// where their kind does not belong.
TEST(TableDelivery, WhatIsOpenAtTheEndClosesBeforeTheDocumentsEnd) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Begin('L').ShortBlock({}).Text("row outside a table").End();
    b.Begin('E').ShortBlock({});
    b.Begin('t').ShortBlock({}).Text("cell outside a row").End();
    b.Begin('L').ShortBlock({}).Begin('L').ShortBlock({}).Text("row in a row").End().End();
    b.Begin('L').ShortBlock({}).Begin('t').ShortBlock({});
    b.Begin('N').ShortBlock({}).Text("cut");
    const size_t cut = b.bytes.size();
    b.Text("lost").End().End().End().End().EndRecord();
    const Bytes &whole = b.Build();
    const auto run = sdwtest::ConvertBody(
        Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), Extended());
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(NestsSoundly(run.lines));
    EXPECT_EQ(run.text,
              "row outside a table\n[576:1]cell outside a row\n[578:0]row in a row\n[579:0]"
              "[578:1][580:0]cut\n[581:0][579:1][577:1]<END>");
}

// A cell that claims more than its row ends with the row; a row that claims
// more than its table with the table.
TEST(TableDelivery, ARecordClaimingMoreThanItsHolderEndsWithIt) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Begin('N').ShortBlock({});
    b.Begin('E').ShortBlock({});
    b.Begin('L').ShortBlock({});
    b.Begin('t').ShortBlock({}).Text("wide").EndClaiming(200);
    b.End();
    b.End();
    b.Text("after");
    b.End();
    b.EndRecord();
    const auto run = sdwtest::ConvertBody(b.Build(), Extended());
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(NestsSoundly(run.lines));
    EXPECT_NE(run.text.find("[581:0][579:0][577:1]"), std::string::npos) << run.text;
}

TEST(TableDelivery, TablesNestedDeeperThanEightGiveTheirTextOnly) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    for (int level = 0; level < 10; ++level)
        b.Begin('E').ShortBlock({}).Begin('L').ShortBlock({}).Begin('t').ShortBlock({});
    b.Text("deep");
    for (int level = 0; level < 10; ++level) b.End().End().End();
    b.EndRecord();
    const auto run = sdwtest::ConvertBody(b.Build(), Extended());
    EXPECT_TRUE(NestsSoundly(run.lines));
    EXPECT_NE(run.text.find("[576:8]"), std::string::npos);
    EXPECT_EQ(run.text.find("[576:9]"), std::string::npos);
    EXPECT_NE(run.text.find("deep\n"), std::string::npos);
}

// The page styles' tables give no spans.
TEST(TableDelivery, ThePageStylesTablesGiveNoSpans) {
    RecordBuilder styles;
    styles.StreamHeader(2);
    sdwtest::AppendTable(styles, {{"head"}});
    styles.EndRecord();
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", sdwtest::TableBody()},
                                         {"SwPageStyleSheets", styles.Build()},
                                         {"SfxDocumentInfo", Bytes(64, 0)}});
    const auto run = sdwtest::Convert(*storage, Extended());
    const size_t head = run.text.find("head\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(run.text.substr(0, head).find("[57"), std::string::npos) << run.text;
}

// A host that returns to a recorded point inside a cell finds the same
// tables open there and gets the same calls again.
TEST(TableDelivery, AReturnToARecordedPointFindsTheSameTablesOpen) {
    // The point: after four reads, in cell B1... of the second row's first.
    const auto reads =
        sdwtest::ReadFromARecordedPoint(sdwtest::TableBody(sdwtest::kWriter5Lead), 4);
    ASSERT_TRUE(reads.opened);
    EXPECT_NE(std::find(reads.first.begin(), reads.first.end(), "OutTagBegin 0xA0010004 577 577"),
              reads.first.end());
    EXPECT_EQ(reads.again, reads.first);
}

// The structure's state is a block of its own, made by VwStreamOpen under
// extended delivery only: without it the conversion allocates what it did,
// a refused block leaves the document without its structure (and its text
// as it is), and closing the document returns it.
TEST(TableDelivery, TheStructuresStateIsMadeOnlyWhenAskedForAndAlwaysReturned) {
    const Bytes body = sdwtest::TableBody(sdwtest::kWriter5Lead);
    const long before = sdwtest::AllocationsMade();
    sdwtest::ConvertBody(body);
    const long classic = sdwtest::AllocationsMade() - before;
    const std::ptrdiff_t blocks = sdwtest::OutstandingBlocks();
    sdwtest::ConvertBody(body, Extended());
    EXPECT_EQ(sdwtest::AllocationsMade() - before - classic, classic + 1);
    EXPECT_EQ(sdwtest::OutstandingBlocks(), blocks);

    // The state is the allocation after the context's and before the body
    // reader's: refused, the text comes without table spans.
    UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, "\1\0\0\0", 4);
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", body}});
    sdwtest::Recorder recorder;
    VwProc *proc = VwAllocProc();
    recorder.Attach(proc);
    VwFileInfo info{};
    sdwtest::FailAllocation(1);
    ASSERT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, proc), 0);
    sdwtest::FailAllocation(0);
    UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, nullptr, 0);
    for (int reads = 0; reads < 100; ++reads) {
        VwStreamRead(storage->Handle(), proc);
        if (!recorder.calls.empty() && recorder.calls.back().line == "OutBreak 2 0") break;
    }
    EXPECT_TRUE(TableSpans(recorder.Lines()).empty());
    EXPECT_EQ(recorder.Text(), "Before\nA1\nB1\nA2\nB2\nmore\ninner\nAfter\n<END>");
    VwStreamClose(storage->Handle(), proc);

    VwFreeProc(proc);
    EXPECT_EQ(sdwtest::OutstandingBlocks(), blocks);

    // Opened and closed twice on one context: nothing stays.
    VwProc *context = VwAllocProc();
    for (int round = 0; round < 2; ++round) {
        UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, "\1\0\0\0", 4);
        ASSERT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, context), 0);
        UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, nullptr, 0);
        VwStreamClose(storage->Handle(), context);
    }
    VwFreeProc(context);
    EXPECT_EQ(sdwtest::OutstandingBlocks(), blocks);
}

// A section: its name where it begins, its level where it ends, tables
// nesting inside it; the calls without these spans are the classic ones,
// whole, cut anywhere or changed.
TEST(SectionDelivery, ASectionIsNamedWhereItBeginsAndHoldsItsTables) {
    const struct {
        const char *name;
        std::string_view lead;
        bool trailer;
    } kFamilies[] = {{"writer5", sdwtest::kWriter5Lead, true},
                     {"writer4", sdwtest::kWriter4Lead, true},
                     {"writer3", sdwtest::kWriter3Lead, false}};
    for (const auto &family : kFamilies) {
        SCOPED_TRACE(family.name);
        const Bytes body = sdwtest::SectionBody(family.lead, family.trailer);
        const auto run = sdwtest::ConvertBody(body, Extended());
        EXPECT_EQ(run.text,
                  "Before\n[586:Part one]Inside\n[576:1][578:0][580:0]cell\n[581:0][579:0][577:1]"
                  "[587:1]After\n<END>");
        EXPECT_EQ(WithoutTableSpans(run.lines), WithoutStructure(body));
        EXPECT_EQ(sdwtest::ConvertBody(body, Extended(true)).lines, run.lines);
        for (size_t length = 0; length <= body.size(); ++length) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            const Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
            const auto whole = sdwtest::ConvertBody(cut, Extended());
            ASSERT_TRUE(whole.ended);
            ASSERT_TRUE(NestsSoundly(whole.lines));
            ASSERT_EQ(WithoutTableSpans(whole.lines), WithoutStructure(cut));
            ASSERT_EQ(Count(whole.lines, "OutTagBegin 0xA0010004 586 586"),
                      Count(whole.lines, "OutTagBegin 0xA0010004 587 587"));
        }
    }
}

// Every cut of the stream and random changes of its bytes: the walk ends,
// the spans nest, and without them the calls are the classic ones.
TEST(TableDelivery, CutAndChangedTablesEndAndNest) {
    const Bytes tables = sdwtest::TableBody(sdwtest::kWriter5Lead);
    sdwtest::ForEachCut(tables, [](const Bytes &cut) {
        const auto whole = sdwtest::ConvertBody(cut, Extended());
        ASSERT_TRUE(whole.ended);
        ASSERT_TRUE(NestsSoundly(whole.lines));
        ASSERT_EQ(WithoutTableSpans(whole.lines), WithoutStructure(cut));
        ASSERT_EQ(sdwtest::ConvertBody(cut, Extended(true)).lines, whole.lines);
    });
    if (HasFatalFailure()) return;
    sdwtest::ForEachChange(tables, 2512, 400, [](const Bytes &changed) {
        const auto whole = sdwtest::ConvertBody(changed, Extended());
        ASSERT_TRUE(whole.ended);
        ASSERT_TRUE(NestsSoundly(whole.lines));
        ASSERT_EQ(WithoutTableSpans(whole.lines), WithoutStructure(changed));
    });
}

}  // namespace
