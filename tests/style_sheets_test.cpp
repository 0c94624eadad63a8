// SPDX-License-Identifier: MIT
// The style sheets: a builder-made "SfxStyleSheets" stream reads back as
// its styles (names, families, parents, pooled and held items, pool ids);
// the walk up the parents ends where they refer to each other; every cut
// and many random changes of the stream read without a fault and keep the
// table consistent; under extended delivery a paragraph takes bold and
// italic from its style, its own attributes beating the style's; and when
// the heap refuses any one block, the document comes whole, with its
// styles' emphasis or without, and nothing is left allocated.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "body/style_sheets.h"
#include "reader/stream_reader.h"
#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"
#include "tests/support/structure_runs.h"
#include "tests/support/style_sheet_builder.h"
#include "tests/support/table_bodies.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::BuiltItem;
using sdwtest::BuiltStyle;
using sdwtest::Bytes;

const std::vector<BuiltStyle> kStyles = {
    {"Standard", "", 2, {}, 0x0800},
    {"Heading", "Standard", 2, {{0x0F, {8}}}, 0x0809},
    {"Heading 2", "Heading", 2, {{0x0B, {2}}, {0x08, {0x18, 0x01, 0x64, 0}}}, 0x080B, 1},
    {"Quiet", "Heading", 2, {{0x0F, {5}, true}}},
    {"Strong", "", 1, {{0x0F, {8}}}},
    {"Ping", "Pong", 2, {{0x0B, {2}}}},
    {"Pong", "Ping", 2, {}},
};

struct ReadTable {
    sdw::StyleSheetTable *table = sdw::StyleSheetTableCreate();
    explicit ReadTable(const Bytes &bytes) {
        auto stream = sdwtest::MakeStream(bytes);
        sdw::StreamReader *reader = sdw::ReaderCreate(&stream->slots);
        sdw::ReadStyleSheets(reader, table);
        sdw::ReaderRelease(reader);
    }
    ~ReadTable() { sdw::StyleSheetTableRelease(table); }
    uint16_t Find(uint16_t family, const std::string &name) const {
        return sdw::FindStyle(table, family, reinterpret_cast<const uint8_t *>(name.data()),
                              static_cast<uint16_t>(name.size()));
    }
    // The first byte of what style (with its parents) says of which; -1:
    // not set.
    int Value(const std::string &name, uint16_t which, uint16_t family = 2) const {
        const sdw::StyleItemAnswer answer = sdw::StyleItemOf(table, Find(family, name), which);
        return answer.bytes == nullptr ? -1 : answer.bytes[0];
    }
};

TEST(StyleSheets, ABuiltStreamReadsBackAsItsStyles) {
    ReadTable read(sdwtest::StyleSheetStream(kStyles));
    ASSERT_EQ(read.table->count, kStyles.size());
    const sdw::StyleRecord &heading2 = read.table->styles[read.Find(2, "Heading 2")];
    EXPECT_EQ(heading2.poolId, 0x080B);
    EXPECT_EQ(heading2.outlineLevel, 1);
    EXPECT_EQ(heading2.itemCount, 2);
    EXPECT_EQ(heading2.itemsWhole, 1);
    EXPECT_EQ(heading2.parent, read.Find(2, "Heading"));
    EXPECT_EQ(read.table->styles[read.Find(2, "Standard")].parent, sdw::kNoStyle);
    // A character style is not found as a paragraph style.
    EXPECT_EQ(read.Find(2, "Strong"), sdw::kNoStyle);
    EXPECT_EQ(read.Value("Strong", 0x0F, 1), 8);
    // Own items first, then the parents'.
    EXPECT_EQ(read.Value("Heading 2", 0x0B), 2);
    EXPECT_EQ(read.Value("Heading 2", 0x0F), 8);
    EXPECT_EQ(read.Value("Quiet", 0x0F), 5);  // held in the style itself
    EXPECT_EQ(read.Value("Standard", 0x0F), -1);
    EXPECT_EQ(read.Value("Heading 2", 0x0E), -1);
    // Parents that refer to each other end the walk.
    EXPECT_EQ(read.Value("Pong", 0x0B), 2);
    EXPECT_EQ(read.Value("Pong", 0x0F), -1);
}

TEST(StyleSheets, EveryCutAndChangeReadsWithoutFaultAndStaysConsistent) {
    const Bytes whole = sdwtest::StyleSheetStream(kStyles);
    auto check = [](const Bytes &bytes) {
        ReadTable read(bytes);
        const sdw::StyleSheetTable &t = *read.table;
        ASSERT_LE(t.count, sdw::kStylesMax);
        ASSERT_LE(t.itemBytes, sdw::kStyleItemBytesMax);
        ASSERT_LE(t.nameBytes, sdw::kStyleNameBytesMax);
        for (uint16_t i = 0; i < t.count; ++i) {
            const sdw::StyleRecord &s = t.styles[i];
            ASSERT_TRUE(s.parent == sdw::kNoStyle || s.parent < t.count);
            ASSERT_LE(s.nameAt + s.nameLength, t.nameBytes);
            ASSERT_LE(s.firstItem + s.itemCount, t.itemCount);
            for (uint16_t k = 0; k < s.itemCount; ++k) {
                const sdw::StyleItem &item = t.items[s.firstItem + k];
                ASSERT_LE(item.at + item.length, t.itemBytes);
            }
            for (uint16_t which = 0; which < 0x20; ++which) sdw::StyleItemOf(&t, i, which);
        }
    };
    for (size_t length = 0; length <= whole.size(); ++length)
        check(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    uint32_t seed = 25;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int variant = 0; variant < 2000; ++variant) {
        Bytes changed = whole;
        for (int k = 0; k < 3; ++k)
            changed[(next() >> 8) % changed.size()] = static_cast<uint8_t>(next() >> 16);
        SCOPED_TRACE(variant);
        check(changed);
    }
}

// A body of paragraphs in "Heading 2" (bold and italic by its style and
// parent), one of them upright by its own attribute, and one in "Standard".
Bytes StyledBody() {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    sdwtest::AppendNamePool(b, {{0x0800, "Standard"}, {0x080B, "Heading 2"}, {0xFFFF, "Pong"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Begin('T').Raw({0x02, 1, 0}).Run("Title").End();
    b.Begin('T').Raw({0x02, 1, 0}).Run("Upright");
    b.Begin('S').Begin('A').ShortBlock({0x0A, 0x10, 0, 0}).U8(0).End().End();
    b.End();
    b.Begin('T').Raw({0x02, 0, 0}).Run("Plain").End();
    b.Begin('T').Raw({0x02, 2, 0}).Run("Looped").End();
    b.End();
    b.EndRecord();
    return b.Build();
}

std::vector<std::string> EmphasisSpans(const std::vector<std::string> &lines) {
    std::vector<std::string> spans;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (uint32_t id : {VW_PROP_BOLD, VW_PROP_ITALIC, VW_PROP_PARAGRAPH_STYLE})
            if (lines[i].starts_with("OutTagBegin 0xA0010004 " + std::to_string(id) + " ")) {
                std::string value;
                for (size_t j = i + 1; j < lines.size() && lines[j].starts_with("OutChar "); ++j)
                    value += static_cast<char>(std::stoi(lines[j].substr(8)));
                spans.push_back((id == VW_PROP_BOLD     ? "bold "
                                 : id == VW_PROP_ITALIC ? "italic "
                                                        : "style ") +
                                value);
            }
    }
    return spans;
}

sdwtest::Conversion ConvertWithSheets(const Bytes &sheets, std::optional<uint32_t> extended) {
    std::map<std::string, Bytes> streams = {
        {"StarWriterDocument", StyledBody()}, {"SfxDocumentInfo", {}}, {"SwPageStyleSheets", {}}};
    if (!sheets.empty()) streams["SfxStyleSheets"] = sheets;
    auto storage = sdwtest::MakeStorage(streams);
    sdwtest::ConversionOptions options = sdwtest::Extended();
    options.extendedDelivery = extended;
    auto run = sdwtest::Convert(*storage, options);
    EXPECT_TRUE(storage->AllClosedOnce());
    return run;
}

TEST(StyleSheets, AParagraphTakesTheEmphasisOfItsStyleBelowItsOwn) {
    const Bytes sheets = sdwtest::StyleSheetStream(kStyles);
    const auto run = ConvertWithSheets(sheets, 1);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(EmphasisSpans(run.lines),
              (std::vector<std::string>{"style 1", "bold 0 5", "italic 0 5", "style 1", "bold 0 7",
                                        "style 0", "style 2", "italic 0 6"}));
    // Without the style sheets, and without extended delivery, none of it;
    // the rest of the conversion is the same either way.
    const auto bare = ConvertWithSheets({}, 1);
    EXPECT_EQ(EmphasisSpans(bare.lines),
              (std::vector<std::string>{"style 1", "style 1", "style 0", "style 2"}));
    EXPECT_EQ(sdwtest::WithoutPropertySpans(run.lines, VW_PROP_BOLD, VW_PROP_ITALIC), bare.lines);
    const auto classic = ConvertWithSheets(sheets, std::nullopt);
    EXPECT_EQ(classic.lines, ConvertWithSheets({}, std::nullopt).lines);
}

TEST(StyleSheets, AnyRefusedBlockGivesTheDocumentWithOrWithoutItsStyles) {
    const Bytes sheets = sdwtest::StyleSheetStream(kStyles);
    const auto whole = ConvertWithSheets(sheets, 1);
    const auto bare = ConvertWithSheets({}, 1);
    const long before = sdwtest::AllocationsMade();
    ConvertWithSheets(sheets, 1);
    const long made = sdwtest::AllocationsMade() - before;
    ASSERT_GT(made, 3);
    int without = 0;
    for (int n = 3; n <= made; ++n) {
        SCOPED_TRACE(n);
        const std::ptrdiff_t blocks = sdwtest::OutstandingBlocks();
        sdwtest::FailAllocation(n);
        const auto run = ConvertWithSheets(sheets, 1);
        sdwtest::FailAllocation(0);
        EXPECT_EQ(sdwtest::OutstandingBlocks(), blocks);
        if (run.sectionStatus != VW_STATUS_OK || !run.ended) continue;  // a reader refused
        const auto spans = EmphasisSpans(run.lines);
        if (spans == EmphasisSpans(bare.lines))
            ++without;
        else
            EXPECT_EQ(spans, EmphasisSpans(whole.lines));
    }
    // The style sheets' own blocks (their reader's, the table) among them.
    EXPECT_GE(without, 2);
}

}  // namespace
