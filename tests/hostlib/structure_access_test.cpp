// SPDX-License-Identifier: MIT
// The body's structure through the C interface: the blocks tree, tables,
// style names and paragraph kinds of a builder-made document, the same
// whether the body is kept in the model or handed to events, and nothing of
// it without extended delivery; indexes past the end give 0 and NULL.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "sdwhost.h"
#include "tests/support/list_bodies.h"
#include "tests/support/column_bodies.h"
#include "tests/support/record_builder.h"
#include "tests/support/table_bodies.h"

namespace {

// A stateless deleter lets unique_ptr hold the C handle, so a result is freed even when a failed
// ASSERT returns early from a test. unique_ptr never calls its deleter on a null pointer.
struct ResultFree {
    void operator()(sdwhost_result *result) const { sdwhost_result_free(result); }
};
using ResultPtr = std::unique_ptr<sdwhost_result, ResultFree>;
struct OptionsFree {
    void operator()(sdwhost_options *options) const { sdwhost_options_free(options); }
};
using OptionsPtr = std::unique_ptr<sdwhost_options, OptionsFree>;

// "Top" (a heading), a list item, a table of two rows whose last cell holds
// a second paragraph and a table, "End".
sdwfixture::Bytes Document() {
    // Paragraph numbers follow the order of writing, into cells and nested tables alike: Top is 0,
    // Item 1, A1 2, B1 3, A2 4, B2 5, more 6, inner 7 and End 8. The tests name paragraphs by
    // these numbers, so adding or moving a paragraph here shifts the expected strings and indexes
    // below.
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter4Lead);
    // The order of the pool matters as paragraphs refer to a style by its place in it: the bytes
    // 1, 0 in "Top" give "Heading 2", and 0, 0 in "Item" and "End" give "Standard".
    sdwtest::AppendNamePool(b, {{0x0800, "Standard"}, {0x080B, "Heading 2"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Begin('T').Raw({0x24, 1, 0, 0xFE, 0xFF}).Run("Top").End();
    // The longer byte list of this paragraph makes it a list item. Its 2 comes back as list level
    // 3, since the interface counts levels from 1 and keeps 0 for a paragraph in no list.
    b.Begin('T').Raw({0x35, 0, 0, 2, 0xFE, 0xFF}).Run("Item").End();
    // The first list of a cell holds its paragraphs, the second the tables nested in it. Only the
    // last cell has both, so that one cell shows two paragraphs and a table in order.
    sdwtest::AppendTableOf(
        b, {{sdwtest::CellContent{{"A1"}, {}}, sdwtest::CellContent{{"B1"}, {}}},
            {sdwtest::CellContent{{"A2"}, {}}, sdwtest::CellContent{{"B2", "more"}, {{"inner"}}}}});
    b.Begin('T').Raw({0x24, 0, 0, 0xFE, 0xFF}).Run("End").End();
    // Closes the 'N' opened before the first paragraph; the paragraphs and the table are nested in
    // it, so this must come after "End" and before the record ends.
    b.End();
    b.EndRecord();
    return sdwfixture::DocumentWithBody(b.Build());
}

// The user pointer must be a live size_t, as it is written through without a null check; a caller
// that asks for events therefore has to pass a counter. Paragraphs of other parts, such as
// headers, are not counted. Returning 0 lets the conversion go on to the next paragraph.
int OnParagraph(void *user, sdwhost_part part, const char *, size_t) {
    if (part == SDWHOST_PART_BODY) ++*static_cast<size_t *>(user);
    return 0;
}

// A conversion of the bytes, with extended delivery or without, the body
// kept in the model or handed to events that count its paragraphs.
ResultPtr ConvertBytes(const sdwfixture::Bytes &bytes, bool extended, bool events = false,
                       size_t *paragraphs = nullptr) {
    // The options are freed when this function returns, while the result lives on, so the tests
    // rely on a result that does not need them any more.
    OptionsPtr options(sdwhost_options_new());
    sdwhost_options_set_extended(options.get(), extended ? 1 : 0);
    // The braces zero the struct, which leaves the callbacks not set here null; only paragraphs
    // are listened to.
    sdwhost_events callbacks{};
    callbacks.size = sizeof callbacks;
    callbacks.paragraph = OnParagraph;
    sdwhost_result *raw = nullptr;
    // The returned status is dropped: tests that care read it from the result with
    // sdwhost_result_status. With events false the callbacks pointer is null, which keeps the body
    // in the model, and the counter stays as the caller set it.
    sdwhost_convert_memory(bytes.data(), bytes.size(), options.get(), events ? &callbacks : nullptr,
                           paragraphs, &raw);
    return ResultPtr(raw);
}

// The bytes from Document() are a temporary that is gone once this returns, so what the tests read
// from the result afterwards cannot point into the input.
ResultPtr Convert(bool extended, bool events, size_t *paragraphs) {
    return ConvertBytes(Document(), extended, events, paragraphs);
}

// The blocks as a string: P<index> for a paragraph, T<level>[rows|...] with
// cells {column:blocks} for a table.
std::string CellText(const sdwhost_document *document, size_t table);

// What item means depends on kind: a paragraph index or a table index, both counted over the whole
// document. Any kind other than a paragraph is taken as a table. This and CellText call each
// other, one round for each level of nesting.
std::string BlockText(const sdwhost_document *document, sdwhost_block_kind kind, uint64_t item) {
    if (kind == SDWHOST_BLOCK_PARAGRAPH) return "P" + std::to_string(item);
    return CellText(document, static_cast<size_t>(item));
}

// Rows are parted by "|", blocks in a cell by a space, cells by their braces alone. The nested
// table of Document() gives "T2[{0:P7}]": level 2, one row, one cell at column 0 holding paragraph
// 7. The column is asked for and not taken from the loop counter, as a cell after a spanning one
// starts further right than its index.
std::string CellText(const sdwhost_document *document, size_t table) {
    std::string out = "T" + std::to_string(sdwhost_document_table_level(document, table)) + "[";
    for (size_t row = 0; row < sdwhost_document_table_row_count(document, table); ++row) {
        if (row) out += "|";
        for (size_t cell = 0; cell < sdwhost_document_table_cell_count(document, table, row);
             ++cell) {
            out += "{" +
                   std::to_string(sdwhost_document_table_cell_column(document, table, row, cell)) +
                   ":";
            for (size_t i = 0;
                 i < sdwhost_document_table_cell_block_count(document, table, row, cell); ++i) {
                // Set beforehand because the interface leaves item untouched when the index is
                // past the end.
                uint64_t item = 0;
                const sdwhost_block_kind kind =
                    sdwhost_document_table_cell_block(document, table, row, cell, i, &item);
                out += (i ? " " : "") + BlockText(document, kind, item);
            }
            out += "}";
        }
    }
    return out + "]";
}

// Walks only the top-level blocks; a nested table shows up inside the cell that holds it, not as a
// block of its own. A null document has a block count of 0 and so gives an empty string.
std::string Blocks(const sdwhost_document *document) {
    std::string out;
    for (size_t i = 0; i < sdwhost_document_block_count(document); ++i) {
        uint64_t item = 0;
        const sdwhost_block_kind kind = sdwhost_document_block(document, i, &item);
        out += (i ? " " : "") + BlockText(document, kind, item);
    }
    return out;
}

TEST(StructureAccess, TheBlocksTablesAndKindsOfADocument) {
    // Both ways of delivery are held to the same expectations, so a difference between the kept
    // body and the events shows as a failure in one trace only.
    for (bool events : {false, true}) {
        SCOPED_TRACE(events ? "events" : "model");
        size_t paragraphs = 0;
        ResultPtr result = Convert(true, events, &paragraphs);
        ASSERT_EQ(sdwhost_result_status(result.get()), SDWHOST_OK);
        const sdwhost_document *document = sdwhost_result_document(result.get());
        // One string checks order, nesting, levels and columns at once. P5 and P6 are the two
        // paragraphs of the last cell, and T2 follows them inside the same braces; P8 is back at
        // the top level.
        EXPECT_EQ(Blocks(document), "P0 P1 T1[{0:P2}{1:P3}|{0:P4}{1:P5 P6 T2[{0:P7}]}] P8");
        // Nested tables are counted too: the outer one and the one in its last cell.
        EXPECT_EQ(sdwhost_document_table_count(document), 2u);
        ASSERT_EQ(sdwhost_document_style_name_count(document), 2u);
        EXPECT_STREQ(sdwhost_document_style_name(document, 1), "Heading 2");
        EXPECT_STREQ(sdwhost_document_paragraph_style(document, 0), "Heading 2");
        EXPECT_EQ(sdwhost_document_heading_level(document, 0), 2u);
        EXPECT_EQ(sdwhost_document_list_level(document, 0), 0u);
        EXPECT_STREQ(sdwhost_document_paragraph_style(document, 1), "Standard");
        EXPECT_EQ(sdwhost_document_list_level(document, 1), 3u);
        EXPECT_EQ(sdwhost_document_paragraph_style(document, 2), nullptr);  // a cell's, no style
        EXPECT_STREQ(sdwhost_document_paragraph_style(document, 8), "Standard");
        // P0 to P8 make nine, so paragraphs in cells, the nested one included, reach the callback
        // as body paragraphs. In the model pass no callback is given and the count says nothing.
        if (events) EXPECT_EQ(paragraphs, 9u);
    }
}

// The list items of a Writer 3.x document of known rules: their kinds,
// labels, numbers and lists, whether the body is kept or handed to events.
TEST(StructureAccess, TheKindsLabelsAndListsOfListItems) {
    const sdwfixture::Bytes bytes = sdwfixture::DocumentWithBody(sdwtest::Writer3ListBody());
    for (bool events : {false, true}) {
        SCOPED_TRACE(events ? "events" : "model");
        size_t paragraphs = 0;
        // The count is not read in this test, but the events pass still needs a counter for
        // OnParagraph to write to.
        ResultPtr result = ConvertBytes(bytes, true, events, &paragraphs);
        ASSERT_EQ(sdwhost_result_status(result.get()), SDWHOST_OK);
        const sdwhost_document *document = sdwhost_result_document(result.get());
        // A zero or a null label means the interface reports none. Level, kind, label, number and
        // list are held apart because they vary independently: paragraph 8 has a level and a list
        // but no kind, and paragraph 11 a number but no label.
        struct Item {
            uint64_t paragraph;
            uint32_t level, kind;
            const char *label;
            uint32_t number, list;
        };
        // The label is the number as shown, the number its plain value: "(a)" is 1, and
        // "mmmcmxcix" is 3000 + 900 + 90 + 9 = 3999. A sub-item shares the list id of the items
        // around it, while "VI." goes on counting after "V." under a new id. Paragraphs 2, 4 and 9
        // are not checked.
        const Item kItems[] = {
            {0, 0, 0, nullptr, 0, 0},                              // Intro
            {1, 1, SDWHOST_LIST_NUMBERED, "III.", 3, 1},           // One
            {3, 2, SDWHOST_LIST_NUMBERED, "(a)", 1, 1},            // Sub
            {5, 1, SDWHOST_LIST_NUMBERED, "V.", 5, 1},             // Three
            {6, 0, 0, nullptr, 0, 0},                              // Hidden: shows no number
            {7, 1, SDWHOST_LIST_NUMBERED, "VI.", 6, 2},            // Four, a list of its own
            {8, 4, 0, nullptr, 0, 2},                              // Deep: a level not stored
            {10, 1, SDWHOST_LIST_BULLETED, "\xE2\x80\xA2", 0, 3},  // Dot
            {11, 1, SDWHOST_LIST_NUMBERED, nullptr, 1, 4},         // Letter: another kind
            {12, 1, SDWHOST_LIST_NUMBERED, "mmmcmxcix", 3999, 5},  // Roman: another format
        };
        for (const Item &item : kItems) {
            SCOPED_TRACE(item.paragraph);
            EXPECT_EQ(sdwhost_document_list_level(document, item.paragraph), item.level);
            EXPECT_EQ(sdwhost_document_list_kind(document, item.paragraph), item.kind);
            const char *label = sdwhost_document_list_label(document, item.paragraph);
            // A std::string must not be built from a null pointer, so null becomes "(none)" on
            // both sides. That also keeps a missing label distinct from an empty one.
            EXPECT_EQ(label ? std::string(label) : "(none)",
                      item.label ? std::string(item.label) : "(none)");
            EXPECT_EQ(sdwhost_document_list_number(document, item.paragraph), item.number);
            EXPECT_EQ(sdwhost_document_list_id(document, item.paragraph), item.list);
        }
        EXPECT_EQ(sdwhost_document_list_kind(nullptr, 1), 0u);
        EXPECT_EQ(sdwhost_document_list_label(document, 999), nullptr);
        EXPECT_EQ(sdwhost_document_list_id(document, 999), 0u);
    }
}

// Paragraphs of known bold, italic and underline, through the C interface.
TEST(StructureAccess, TheEmphasisRunsOfAParagraph) {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    // In the 13 characters "one" is 0 to 3, "two" 4 to 7 and "three" 8 to 13, ends not included.
    // The attributes below cover 4 to 13, 8 to 13 and 0 to 3 and overlap on "three". They are
    // written out of text order, so the runs must come back sorted by position.
    b.Begin('T').Raw({0x02, 0, 0}).Run("one two three");
    b.Begin('A').ShortBlock({0x0E, 0x10, 0, 0, 4, 0, 13, 0}).U8(8).End();
    b.Begin('A').ShortBlock({0x0A, 0x10, 0, 0, 8, 0, 13, 0}).U8(2).End();
    b.Begin('A').ShortBlock({0x0D, 0x10, 0, 0, 0, 0, 3, 0}).U8(1).End();
    b.End();
    b.Text("plain");
    b.EndRecord();
    const sdwfixture::Bytes bytes = sdwfixture::DocumentWithBody(b.Build());
    for (int extended : {1, 0}) {
        ResultPtr result = ConvertBytes(bytes, extended);
        const sdwhost_document *document = sdwhost_result_document(result.get());
        if (!extended) {
            EXPECT_EQ(sdwhost_document_emphasis_run_count(document, 0), 0u);
            continue;
        }
        // The range 4 to 13 is cut at 8, where the second attribute begins: bold alone for 4 to 8,
        // bold with italic for 8 to 13. With the underline at 0 to 3 that makes three runs, and
        // the space at 3 belongs to none.
        ASSERT_EQ(sdwhost_document_emphasis_run_count(document, 0), 3u);
        // 99 lies beyond the text, so a call that fails to write its outputs cannot pass by
        // chance.
        uint64_t first = 99;
        uint64_t end = 99;
        EXPECT_EQ(sdwhost_document_emphasis_run(document, 0, 0, &first, &end),
                  SDWHOST_EMPHASIS_UNDERLINE);
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(end, 3u);
        EXPECT_EQ(sdwhost_document_emphasis_run(document, 0, 1, &first, &end),
                  SDWHOST_EMPHASIS_BOLD);
        EXPECT_EQ(first, 4u);
        EXPECT_EQ(end, 8u);
        EXPECT_EQ(sdwhost_document_emphasis_run(document, 0, 2, &first, &end),
                  SDWHOST_EMPHASIS_BOLD | SDWHOST_EMPHASIS_ITALIC);
        EXPECT_EQ(first, 8u);
        EXPECT_EQ(end, 13u);
        // There is no run 3: the call returns no emphasis and leaves first at the 8 that run 2
        // wrote.
        EXPECT_EQ(sdwhost_document_emphasis_run(document, 0, 3, &first, &end), 0u);
        EXPECT_EQ(first, 8u);
        EXPECT_EQ(sdwhost_document_emphasis_run_count(document, 1), 0u);
        EXPECT_EQ(sdwhost_document_emphasis_run_count(nullptr, 0), 0u);
        EXPECT_EQ(sdwhost_document_emphasis_run(nullptr, 0, 0, nullptr, nullptr), 0u);
    }
}

// The text of the cells is still there, flattened in reading order: the same nine paragraphs as
// with extended delivery, but with no tables around P2 to P7 and no styles or heading levels.
TEST(StructureAccess, WithoutExtendedDeliveryTheBlocksAreTheParagraphs) {
    ResultPtr result = Convert(false, false, nullptr);
    const sdwhost_document *document = sdwhost_result_document(result.get());
    EXPECT_EQ(Blocks(document), "P0 P1 P2 P3 P4 P5 P6 P7 P8");
    EXPECT_EQ(sdwhost_document_table_count(document), 0u);
    EXPECT_EQ(sdwhost_document_style_name_count(document), 0u);
    EXPECT_EQ(sdwhost_document_paragraph_style(document, 0), nullptr);
    EXPECT_EQ(sdwhost_document_heading_level(document, 0), 0u);
}

TEST(StructureAccess, IndexesPastTheEndAndNullGiveNothing) {
    ResultPtr result = Convert(true, false, nullptr);
    const sdwhost_document *document = sdwhost_result_document(result.get());
    // A value no call would give for this small document, to show that item is left alone.
    uint64_t item = 77;
    // Past the end the kind is still that of a paragraph, so the kind alone does not tell a
    // missing block from a real one; a caller has to stay below the count, as Blocks does.
    EXPECT_EQ(sdwhost_document_block(document, 99, &item), SDWHOST_BLOCK_PARAGRAPH);
    EXPECT_EQ(item, 77u);
    EXPECT_EQ(sdwhost_document_table_level(document, 9), 0u);
    EXPECT_EQ(sdwhost_document_table_row_count(document, 9), 0u);
    EXPECT_EQ(sdwhost_document_table_cell_count(document, 0, 9), 0u);
    // Column 0 is also the true answer for the first cell of a row, so this 0 does not mark a
    // missing cell by itself.
    EXPECT_EQ(sdwhost_document_table_cell_column(document, 0, 0, 9), 0u);
    EXPECT_EQ(sdwhost_document_table_cell_block_count(document, 0, 9, 0), 0u);
    EXPECT_EQ(sdwhost_document_table_cell_block(document, 0, 0, 0, 9, &item),
              SDWHOST_BLOCK_PARAGRAPH);
    EXPECT_EQ(sdwhost_document_style_name(document, 9), nullptr);
    EXPECT_EQ(sdwhost_document_paragraph_style(document, 999), nullptr);
    EXPECT_EQ(sdwhost_document_block_count(nullptr), 0u);
    EXPECT_EQ(sdwhost_document_table_count(nullptr), 0u);
    EXPECT_EQ(sdwhost_document_heading_level(nullptr, 0), 0u);
    EXPECT_EQ(sdwhost_document_list_level(nullptr, 0), 0u);
    EXPECT_EQ(sdwhost_document_style_name_count(nullptr), 0u);
}

// Paragraphs after a page break and a column break, through the C
// interface; none without extended delivery.
TEST(StructureAccess, TheBreakBeforeAParagraph) {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    b.Text("first");
    b.Begin('T').Raw({0x02, 0, 0}).Run("page");
    // The break sits in an 'A' inside an 'S' inside the paragraph. The two Ends here close those
    // two, and the End on the next line closes the paragraph.
    b.Begin('S').Begin('A').ShortBlock({0x06, 0x50, 1, 0}).U8(4).End().End();
    b.End();
    b.Begin('T').Raw({0x02, 0, 0}).Run("column");
    // Written in another shape than the page break, with two bytes after the block instead of one,
    // so the two paragraphs exercise different forms of the attribute.
    b.Begin('S').Begin('A').ShortBlock({0x06, 0x50, 0, 0}).Raw({1, 1}).End().End();
    b.End();
    b.EndRecord();
    const sdwfixture::Bytes bytes = sdwfixture::DocumentWithBody(b.Build());
    for (int extended : {1, 0}) {
        ResultPtr result = ConvertBytes(bytes, extended);
        const sdwhost_document *document = sdwhost_result_document(result.get());
        // The first paragraph carries no break and must report none in both passes, which shows
        // that a break is not credited to the paragraph before it.
        EXPECT_EQ(sdwhost_document_paragraph_break(document, 0), SDWHOST_BREAK_NONE);
        EXPECT_EQ(sdwhost_document_paragraph_break(document, 1),
                  extended ? SDWHOST_BREAK_PAGE : SDWHOST_BREAK_NONE);
        EXPECT_EQ(sdwhost_document_paragraph_break(document, 2),
                  extended ? SDWHOST_BREAK_COLUMN : SDWHOST_BREAK_NONE);
        EXPECT_EQ(sdwhost_document_paragraph_break(document, 99), SDWHOST_BREAK_NONE);
    }
    EXPECT_EQ(sdwhost_document_paragraph_break(nullptr, 0), SDWHOST_BREAK_NONE);
}

// Cells spanning columns, through the C interface: their columns on the
// grid and how many they span; a table where a cell's width is not found
// has none spanning.
TEST(StructureAccess, TheColumnsACellSpans) {
    const sdwfixture::Bytes bytes = sdwfixture::DocumentWithBody(sdwtest::ColumnBody());
    for (int extended : {1, 0}) {
        ResultPtr result = ConvertBytes(bytes, extended);
        const sdwhost_document *document = sdwhost_result_document(result.get());
        if (!extended) {
            EXPECT_EQ(sdwhost_document_table_cell_columns(document, 0, 1, 0), 0u);  // no tables
            continue;
        }
        // The arguments are table, row and cell index. The first table has a grid of three
        // columns: row 1 fills it with one cell spanning 3, row 2 with a cell at column 0 spanning
        // 1 and a cell at column 1 spanning 2.
        EXPECT_EQ(sdwhost_document_table_cell_columns(document, 0, 0, 2), 1u);
        EXPECT_EQ(sdwhost_document_table_cell_columns(document, 0, 1, 0), 3u);
        EXPECT_EQ(sdwhost_document_table_cell_column(document, 0, 2, 0), 0u);
        EXPECT_EQ(sdwhost_document_table_cell_columns(document, 0, 2, 0), 1u);
        EXPECT_EQ(sdwhost_document_table_cell_column(document, 0, 2, 1), 1u);
        EXPECT_EQ(sdwhost_document_table_cell_columns(document, 0, 2, 1), 2u);
        EXPECT_EQ(sdwhost_document_table_cell_columns(document, 1, 2, 0), 2u);
        EXPECT_EQ(sdwhost_document_table_cell_columns(document, 2, 1, 0), 1u);
        // A cell that exists spans at least one column, so 0 here means there is no such cell.
        EXPECT_EQ(sdwhost_document_table_cell_columns(document, 0, 9, 0), 0u);
    }
    EXPECT_EQ(sdwhost_document_table_cell_columns(nullptr, 0, 0, 0), 0u);
}

TEST(StructureAccess, SectionsWithTheirNamesAndParagraphs) {
    const sdwfixture::Bytes body = sdwtest::SectionBody(sdwtest::kWriter5Lead, true);
    const sdwfixture::Bytes bytes = sdwfixture::DocumentWithBody(body);
    ResultPtr result = ConvertBytes(bytes, true);
    const sdwhost_document *document = sdwhost_result_document(result.get());
    ASSERT_EQ(sdwhost_document_section_count(document), 1u);
    EXPECT_STREQ(sdwhost_document_section_name(document, 0), "Part one");
    EXPECT_EQ(sdwhost_document_section_level(document, 0), 1u);
    uint64_t first = 0, end = 0;
    // Gives 1 when the section exists and 0 when it does not. The range is half open: 1 to 3 holds
    // paragraphs 1 and 2 and leaves out 3.
    ASSERT_EQ(sdwhost_document_section_paragraphs(document, 0, &first, &end), 1);
    EXPECT_EQ(first, 1u);  // "Inside" and the table's cell
    EXPECT_EQ(end, 3u);
    // A section adds no block of its own: its paragraph and table stand among the top-level
    // blocks, and only the paragraph range tells where it lies.
    EXPECT_EQ(Blocks(document), "P0 P1 T1[{0:P2}] P3");
    EXPECT_EQ(sdwhost_document_section_name(document, 1), nullptr);
    EXPECT_EQ(sdwhost_document_section_level(document, 1), 0u);
    EXPECT_EQ(sdwhost_document_section_paragraphs(document, 1, &first, &end), 0);
    EXPECT_EQ(sdwhost_document_section_count(nullptr), 0u);
}

// Appends, as a layout may arrive in several pieces, and goes by length because the bytes need not
// end in a null. The user pointer is the string of that one output.
int Take(void *user, const char *bytes, size_t length) {
    static_cast<std::string *>(user)->append(bytes, length);
    return 0;
}

// Each layout over one conversion of a letter with a header and a footer,
// alone and with all the others: the same bytes either way (page-style text
// goes to the layouts that take it as it comes and stays in the model for
// the HTML's head).
TEST(StructureAccess, HtmlAndMarkdownAreTheSameAloneAndBesideOtherLayouts) {
    const sdwfixture::Bytes letter =
        sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter()));
    // HTML and Markdown must stay first: the loop below compares only the first two layouts, and
    // the header checks read together[0] as the HTML.
    const sdwhost_layout layouts[] = {SDWHOST_LAYOUT_HTML, SDWHOST_LAYOUT_MARKDOWN,
                                      SDWHOST_LAYOUT_TEXT, SDWHOST_LAYOUT_JSONL};
    OptionsPtr options(sdwhost_options_new());
    sdwhost_options_set_extended(options.get(), 1);
    auto render = [&](const std::vector<sdwhost_layout> &which) {
        // Sized once before pointers to its strings are handed out, since growing the vector later
        // would move the strings and leave those pointers dangling.
        std::vector<std::string> written(which.size());
        std::vector<sdwhost_output> outputs;
        for (size_t i = 0; i < which.size(); ++i) outputs.push_back({which[i], Take, &written[i]});
        sdwhost_rendering rendering{};
        rendering.size = sizeof rendering;
        rendering.file = "letter.sdw";
        // Taken only after the last push_back, which could have moved the array.
        rendering.outputs = outputs.data();
        rendering.output_count = outputs.size();
        sdwhost_result *raw = nullptr;
        sdwhost_render_memory(letter.data(), letter.size(), options.get(), &rendering, &raw);
        ResultPtr result(raw);
        return written;
    };
    const std::vector<std::string> together = render({std::begin(layouts), std::end(layouts)});
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Each layout is rendered afresh as the sole output, so state shared with the other
        // layouts would show as a difference in bytes.
        EXPECT_EQ(render({layouts[i]})[0], together[i]);
    }
    // Two empty strings would also compare equal, so these checks show that the HTML was written
    // and holds the header and footer text.
    EXPECT_NE(together[0].find("<header>\n<p>"), std::string::npos) << together[0];
    EXPECT_NE(together[0].find("<footer>\n<p>"), std::string::npos) << together[0];
}

}  // namespace
