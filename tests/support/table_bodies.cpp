// SPDX-License-Identifier: MIT
#include "tests/support/table_bodies.h"

#include "tests/support/record_builder.h"

namespace sdwtest {

namespace {

// A format record 'f' with the id given and a frame size attribute.
void AppendFormat(RecordBuilder &b, uint8_t id) {
    b.Begin('f').ShortBlock({0xFE, 0xFF, 0xFF, 0xFF, id, 0});
    b.Begin('S');
    b.BeginAttribute(0x5001).Raw({0, 0xB9, 0x08, 0, 0, 0, 0, 0, 0}).End();
    b.End();
    b.End();
}

// The format goes inside the cell, before its content; a cell without firstOfFormat carries the id
// alone and relies on an earlier cell having written that format.
void AppendCell(RecordBuilder &b, const CellContent &cell, uint8_t formatId, bool firstOfFormat) {
    b.Begin('t').ShortBlock({formatId, 0});
    if (firstOfFormat) AppendFormat(b, formatId);
    b.Begin('N').ShortBlock({0xFF, 0xFF, 1, 0});
    for (std::string_view text : cell.paragraphs) b.Text(text);
    // Inner cells get one paragraph and an empty innerTable, so the calls between AppendCell and
    // AppendTableOf stop one level down. The inner table writes formats of its own under the same
    // ids, from 0x60, 0x70 and 0x10.
    if (!cell.innerTable.empty()) {
        std::vector<std::vector<CellContent>> rows;
        for (const auto &row : cell.innerTable) {
            rows.emplace_back();
            for (std::string_view text : row) rows.back().push_back(CellContent{{text}, {}});
        }
        AppendTableOf(b, rows);
    }
    b.End();
    b.End();
}

}  // namespace

void AppendTableOf(RecordBuilder &b, const std::vector<std::vector<CellContent>> &rows) {
    size_t cells = 0;
    for (const auto &row : rows) cells += row.size();
    // Only the table's own cells count: TableBody's outer table gives 2 + 2 = 4, without the inner
    // one. One byte holds the count, so 255 cells is the limit.
    b.Begin('E').ShortBlock({static_cast<uint8_t>(cells), 0, 0xFF, 0xFF, 0});
    AppendFormat(b, 0x60);
    // Rows take ids from 0x70 and columns from 0x10, so the second cell of row two names 0x11,
    // written in row one. A later row must not be longer than the first, or its extra cells name a
    // format never written.
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto &row = rows[r];
        b.Begin('L').ShortBlock(
            {static_cast<uint8_t>(0x70 + r), 0, static_cast<uint8_t>(row.size()), 0});
        AppendFormat(b, static_cast<uint8_t>(0x70 + r));
        // The cells of a column share one format, written with the first.
        for (size_t c = 0; c < row.size(); ++c)
            AppendCell(b, row[c], static_cast<uint8_t>(0x10 + c), r == 0);
        b.End();
    }
    b.End();
}

void AppendTable(RecordBuilder &b, const std::vector<std::vector<std::string_view>> &rows) {
    std::vector<std::vector<CellContent>> contents;
    for (const auto &row : rows) {
        contents.emplace_back();
        for (std::string_view text : row) contents.back().push_back(CellContent{{text}, {}});
    }
    AppendTableOf(b, contents);
}

Bytes TableBody(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Text("Before");
    AppendTableOf(b, {{CellContent{{"A1"}, {}}, CellContent{{"B1"}, {}}},
                      {CellContent{{"A2"}, {}}, CellContent{{"B2", "more"}, {{"inner"}}}}});
    b.Text("After");
    b.End();
    b.EndRecord();
    return b.Build();
}

Bytes SectionBody(std::string_view lead, bool trailer) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Text("Before");
    b.Begin('I').Run("Part one").CountedBytes(0).Raw({2, 0, 0});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 1, 0});
    b.Text("Inside");
    AppendTable(b, {{"cell"}});
    b.End();
    // The 'N' is closed here and the 'I' still open, so the trailer falls inside the section's
    // record.
    if (trailer) b.CountedBytes(0);
    b.End();
    b.Text("After");
    b.End();
    b.EndRecord();
    return b.Build();
}

void AppendNamePool(RecordBuilder &b,
                    const std::vector<std::pair<uint16_t, std::string_view>> &names) {
    b.Begin('!').U8(1).U16(static_cast<uint16_t>(names.size()));
    for (const auto &[poolId, name] : names) b.U16(poolId).Run(name);
    b.End();
}

Bytes ParagraphKindBody(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    AppendNamePool(b, {{0x0800, "Standard"}, {0x080B, "Heading 2"}, {0xFFFF, "Mine"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    // The first byte's low four bits count the bytes before the text: five follow 0x35. The next
    // two, low byte first, give the name's place in the pool from 0, so 1 is "Heading 2" and 9
    // lies past the three names. With bit 0x10 set a level byte comes next, also from 0.
    auto paragraph = [&](std::initializer_list<uint8_t> lead_and_block, std::string_view text) {
        b.Begin('T').Raw(lead_and_block).Run(text).End();
    };
    paragraph({0x24, 1, 0, 0xFE, 0xFF}, "Title");
    paragraph({0x35, 0, 0, 0, 0xFE, 0xFF}, "One");
    paragraph({0x35, 0, 0, 1, 0xFE, 0xFF}, "Two");
    paragraph({0x24, 2, 0, 0xFE, 0xFF}, "Plain");
    paragraph({0x13, 0, 0, 200}, "Unnumbered");
    paragraph({0x02, 9, 0}, "Stranger");
    b.End();
    b.EndRecord();
    return b.Build();
}

}  // namespace sdwtest
