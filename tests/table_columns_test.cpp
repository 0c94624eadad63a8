// SPDX-License-Identifier: MIT
// Cells spanning columns under extended delivery: a cell wider than the
// columns that the table's other rows make gets a VW_PROP_CELL_COLUMNS span
// right after its begin, in both numberings of shared formats; a table
// where a cell's width is not found gives none; nothing without the
// option; damaged tables end the walk with nothing else changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/column_bodies.h"
#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/structure_runs.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::Extended;

std::vector<std::string> WithoutStructureSpans(const std::vector<std::string> &lines) {
    return sdwtest::WithoutPropertySpans(
        sdwtest::WithoutPropertySpans(lines, VW_PROP_TABLE_BEGIN, VW_PROP_ITALIC),
        VW_PROP_CELL_COLUMNS, VW_PROP_CELL_COLUMNS);
}

// Every columns span comes right after a cell's begin and holds 2 or more.
void ExpectSpansAfterCellBegins(const std::vector<std::string> &lines) {
    const std::string columns =
        "OutTagBegin 0xA0010004 " + std::to_string(VW_PROP_CELL_COLUMNS) + " ";
    const std::string cell = "OutTagBegin 0xA0010004 " + std::to_string(VW_PROP_CELL_BEGIN) + " ";
    size_t lastCellEnd = SIZE_MAX;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(cell)) {
            size_t j = i + 1;
            while (j < lines.size() && lines[j].starts_with("OutChar ")) ++j;
            lastCellEnd = j;  // its OutTagEnd
        }
        if (!lines[i].starts_with(columns)) continue;
        ASSERT_EQ(i, lastCellEnd + 1) << i;
        std::string value;
        size_t j = i + 1;
        for (; j < lines.size() && lines[j].starts_with("OutChar "); ++j)
            value += static_cast<char>(std::stoi(lines[j].substr(8)));
        ASSERT_FALSE(value.empty());
        EXPECT_GE(std::stoul(value), 2u) << value;
    }
}

TEST(TableColumns, WithoutTheOptionNothingChanges) {
    const auto classic = sdwtest::ConvertBody(sdwtest::ColumnBody(), ConversionOptions{});
    EXPECT_EQ(classic.text,
              "Before\na\nb\nc\nwide\na2\nbc\nx\ny\nx2\ny2\nxy\np\nq\npq\nr\nAfter\n<END>");
}

TEST(TableColumns, ACellWiderThanTheColumnsSpansThem) {
    const auto run = sdwtest::ConvertBody(sdwtest::ColumnBody(), Extended());
    EXPECT_EQ(run.text,
              "Before\n"
              "[576:1][578:0][580:0]a\n[581:0][580:1]b\n[581:1][580:2]c\n[581:2][579:0]"
              "[578:1][580:0][610:3]wide\n[581:0][579:1]"
              "[578:2][580:0]a2\n[581:0][580:1][610:2]bc\n[581:1][579:2][577:1]"
              "[576:1][578:0][580:0]x\n[581:0][580:1]y\n[581:1][579:0]"
              "[578:1][580:0]x2\n[581:0][580:1]y2\n[581:1][579:1]"
              "[578:2][580:0][610:2]xy\n[581:0][579:2][577:1]"
              "[576:1][578:0][580:0]p\n[581:0][580:1]q\n[581:1][579:0]"
              "[578:1][580:0]pq\n[581:0][579:1]"
              "[578:2][580:0]r\n[581:0][579:2][577:1]"
              "After\n<END>");
    ExpectSpansAfterCellBegins(run.lines);
    EXPECT_EQ(sdwtest::ConvertBody(sdwtest::ColumnBody(), Extended(true)).lines, run.lines);
}

// Every cut of the stream and random changes of its bytes: the walk ends,
// the rest of the calls are those without the structure, and each span
// stands right after a cell's begin.
TEST(TableColumns, CutAndChangedTablesEndAndChangeNothingElse) {
    sdwtest::ExpectDamageChangesOnlyTheStructure(sdwtest::ColumnBody(), 610, 800,
                                                 WithoutStructureSpans, ExpectSpansAfterCellBegins);
}

}  // namespace
