// SPDX-License-Identifier: MIT
#include "tests/support/break_bodies.h"

#include <initializer_list>

#include "tests/support/record_builder.h"
#include "tests/support/table_bodies.h"

namespace sdwtest {

namespace {

// Builds one body stream whose paragraphs differ in the break attribute they carry.
// AppendParagraph writes the regular case, a text record with its attributes inside one 'S'
// record, and BreakBody strings those cases together, writing by hand the one paragraph whose
// attribute sits outside such a record.
constexpr uint8_t kBreakLow = 0x06, kBreakHigh = 0x50;  // attribute 0x5006

// A paragraph of style 0 whose group holds the given attribute records
// (each a short block and the bytes after it).
struct Attribute {
    std::initializer_list<uint8_t> block;
    std::initializer_list<uint8_t> value;
};

// An empty group still writes its 'S' record, with nothing in it.
void AppendParagraph(RecordBuilder &b, std::string_view text,
                     std::initializer_list<Attribute> group) {
    b.Begin('T').Raw({0x02, 0, 0}).Run(text);
    b.Begin('S');
    for (const Attribute &a : group) b.Begin('A').ShortBlock(a.block).Raw(a.value).End();
    b.End();
    b.End();
}

}  // namespace

Bytes BreakBody() {
    RecordBuilder b;
    b.StreamHeader(2, kWriter5Lead);
    AppendNamePool(b, {{0x0800, "Standard"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    AppendParagraph(b, "First", {});
    AppendParagraph(b, "Page", {{{kBreakLow, kBreakHigh, 0, 0}, {4, 1}}});
    AppendParagraph(b, "Column", {{{kBreakLow, kBreakHigh, 1, 0}, {1}}});
    AppendParagraph(b, "None", {{{kBreakLow, kBreakHigh, 0, 0}, {0, 0}}});
    AppendParagraph(b, "After", {{{kBreakLow, kBreakHigh, 1, 0}, {5}}});
    b.Begin('T').Raw({0x02, 0, 0}).Run("Stretch");
    // Sits directly under 'T'. The last four bytes of the block, 0, 0, 7, 0, are the range 0 to 7,
    // the length of "Stretch".
    b.Begin('A').ShortBlock({kBreakLow, kBreakHigh, 1, 0, 0, 0, 7, 0}).U8(4).End();
    b.End();
    AppendParagraph(b, "Bold page",
                    {{{0x0E, 0x10, 0, 0}, {8}}, {{kBreakLow, kBreakHigh, 1, 0}, {4}}});
    // The block is that of "Column", but the record ends right after it.
    AppendParagraph(b, "Short", {{{kBreakLow, kBreakHigh, 1, 0}, {}}});
    b.End();
    b.EndRecord();
    return b.Build();
}

}  // namespace sdwtest
