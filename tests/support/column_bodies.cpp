// SPDX-License-Identifier: MIT
#include "tests/support/column_bodies.h"

#include "tests/support/table_bodies.h"

namespace sdwtest {

namespace {

// Builds a body stream with three tables whose cells carry widths. ColumnBody hands rows to
// AppendWidthTable, which nests cells 't' in lines 'L' in a table 'E' and calls AppendFormat for a
// cell with a width of its own. Byte cuts the numbers into single bytes, 0 being the lowest.
uint8_t Byte(uint32_t value, int at) { return static_cast<uint8_t>(value >> (8 * at)); }

void AppendFormat(RecordBuilder &b, uint32_t width, int32_t number) {
    // The high byte is fixed at 0, so a format number must stay below 256 to match the two bytes
    // its cell writes.
    b.Begin('f').ShortBlock({0xFE, 0xFF, 0xFF, 0xFF, Byte(static_cast<uint32_t>(number), 0), 0});
    b.Begin('S');
    b.Begin('A').ShortBlock({0x01, 0x50, 2, 0});
    // The width goes low byte first: 500 is 0x01F4 and becomes F4 01 00 00.
    b.Raw({0, Byte(width, 0), Byte(width, 1), Byte(width, 2), Byte(width, 3), 0, 0, 0, 0});
    b.End();
    b.End();
    b.End();
}

}  // namespace

void AppendWidthTable(RecordBuilder &b, const std::vector<std::vector<WidthCell>> &rows) {
    b.Begin('E').ShortBlock({2, 0, 0});
    for (size_t r = 0; r < rows.size(); ++r) {
        b.Begin('L').ShortBlock({static_cast<uint8_t>(r), 0});
        for (const WidthCell &cell : rows[r]) {
            // {"a2", 0, 0x10} writes 10 00 and no 'f' record; {"x", 400, -1} writes an empty
            // block, then an 'f' numbered 0.
            const bool own = cell.width != 0;
            if (own && cell.number < 0)
                b.Begin('t').ShortBlock({});
            else
                b.Begin('t').ShortBlock({Byte(static_cast<uint32_t>(cell.number), 0),
                                         Byte(static_cast<uint32_t>(cell.number), 1)});
            if (own) AppendFormat(b, cell.width, cell.number < 0 ? 0 : cell.number);
            b.Begin('N').ShortBlock({0xFF, 0xFF, 1, 0});
            b.Text(cell.text);
            b.End();
            b.End();
        }
        b.End();
    }
    b.End();
}

Bytes ColumnBody() {
    RecordBuilder b;
    b.StreamHeader(2, kWriter5Lead);
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Text("Before");
    AppendWidthTable(b, {{{"a", 500, 0x10}, {"b", 300, 0x11}, {"c", 200, 0x12}},
                         {{"wide", 1000, 0x13}},
                         {{"a2", 0, 0x10}, {"bc", 500, 0x14}}});
    AppendWidthTable(
        b, {{{"x", 400, -1}, {"y", 600, -1}}, {{"x2", 0, 0}, {"y2", 0, 1}}, {{"xy", 1000, -1}}});
    AppendWidthTable(b,
                     {{{"p", 100, 0x20}, {"q", 100, 0x21}}, {{"pq", 200, 0x22}}, {{"r", 0, 0x30}}});
    b.Text("After");
    b.End();
    b.EndRecord();
    return b.Build();
}

}  // namespace sdwtest
