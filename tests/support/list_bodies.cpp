// SPDX-License-Identifier: MIT
#include "tests/support/list_bodies.h"

#include "tests/support/sample_bodies.h"
#include "tests/support/table_bodies.h"

namespace sdwtest {

namespace {

// Builds complete list documents as nested tagged records. The three bodies write a stream header
// and a name pool, then fill an 'N' content record with paragraphs and finish with EndRecord and
// Build. AppendOld puts a rule inside the record of the paragraph that starts the list, while
// AppendNew stores just a rule name and a number, which Writer5NumberingRules must match by name.
// Every Begin needs its End, or the records that follow land inside the one still open.
void AppendFormat(RecordBuilder &b, const LevelFormat &format) {
    b.Begin('n').Run(format.prefix).Run(format.suffix).Run("starbats").Run("");
    b.U16(0xFFFF).U8(format.type).U8(format.bullet).U8(format.upper).U16(format.start).U8(0);
    // 0xFFFFFEE5 is -283 in 32-bit two's complement, the negative of the field before it.
    b.U32(283).U32(0xFFFFFEE5).U16(0).U16(0x100A).U16(0);
    b.End();
}

// A Writer 3.x paragraph of style 0 at level (200: showing no number; -1:
// no list item), holding a rule when one is given.
void AppendOld(RecordBuilder &b, std::string_view text, int level,
               const std::vector<LevelFormat> *rule = nullptr) {
    // The first byte sets the shape of the header: 0x02 is followed by the style alone, 0x13 by
    // the style and a level byte, so level 200 is stored as 0xC8.
    if (level < 0)
        b.Begin('T').Raw({0x02, 0, 0}).Run(text);
    else
        b.Begin('T').Raw({0x13, 0, 0, static_cast<uint8_t>(level)}).Run(text);
    if (rule) AppendRule(b, *rule);
    b.End();
}

// A Writer 5 paragraph naming rule (empty: none) with its number record.
void AppendNew(RecordBuilder &b, std::string_view text, std::string_view rule, uint8_t levelByte,
               uint16_t number) {
    b.Begin('T').Raw({0x02, 0, 0}).Run(text);
    b.Begin('S');
    // The id 0x4009 goes low byte first. Without a rule name the group 'S' is still written, but
    // empty.
    if (!rule.empty()) b.Begin('A').ShortBlock({0x09, 0x40, 1, 0}).Run(rule).U16(0xFFFF).End();
    b.End();
    b.Begin('3').ShortBlock({levelByte}).U16(number).End();
    b.End();
}

}  // namespace

void AppendRule(RecordBuilder &b, const std::vector<LevelFormat> &levels, int nameIndex) {
    b.Begin('R');
    // The index is split low byte first, so index 1 gives the block 01 00 01.
    if (nameIndex < 0)
        b.U8(1);
    else
        b.ShortBlock({static_cast<uint8_t>(nameIndex), static_cast<uint8_t>(nameIndex >> 8), 1});
    b.U8(static_cast<uint8_t>(levels.size()));
    // Level numbers come first and the formats follow in the same order, so both loops must walk
    // levels alike. Levels 0 and 1 give the bytes 2, 0, 1 and then two 'n' records.
    for (const LevelFormat &format : levels) b.U8(format.level);
    for (const LevelFormat &format : levels) AppendFormat(b, format);
    b.End();
}

Bytes Writer3ListBody() {
    const std::vector<LevelFormat> roman = {{0, 2, 3, "", ".", 0x95, 0},
                                            {1, 1, 1, "(", ")", 0x95, 0}};
    const std::vector<LevelFormat> bullet = {{0, 6, 1, "", ".", 0x95, 0}};
    const std::vector<LevelFormat> letter = {{0, 0, 1, std::string(16, '>'), "", 0x95, 0}};
    const std::vector<LevelFormat> small = {{0, 3, 3999, "", "", 0x95, 0}};
    RecordBuilder b;
    b.StreamHeader(2, kWriter3Lead);
    AppendNamePool(b, {{0x0800, "Standard"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    AppendOld(b, "Intro", -1);
    AppendOld(b, "One", 0, &roman);
    // Paragraphs after the first give only a level, so their numbers come from counting: from 3,
    // "Two" is IV, and "Three" is V because the level 1 items between them do not advance level 0.
    AppendOld(b, "Two", 0);
    AppendOld(b, "Sub", 1);
    AppendOld(b, "Sub2", 1);
    AppendOld(b, "Three", 0);
    AppendOld(b, "Hidden", 200);
    AppendOld(b, "Four", 0);
    AppendOld(b, "Deep", 3);
    AppendOld(b, "Plain", -1);
    AppendOld(b, "Dot", 0, &bullet);
    AppendOld(b, "Letter", 0, &letter);
    AppendOld(b, "Roman", 0, &small);
    b.End();
    b.EndRecord();
    return b.Build();
}

Bytes Writer5ListBody() {
    RecordBuilder b;
    b.StreamHeader(2, kWriter5Lead);
    AppendNamePool(b, {{0x0800, "Standard"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    AppendNew(b, "First", "Num", 0, 1);
    AppendNew(b, "Second", "Num", 1, 2);
    AppendNew(b, "Quiet", "Num", 0x20, 3);
    AppendNew(b, "Dot", "Bul", 0, 1);
    AppendNew(b, "Nameless", "Missing", 0, 1);
    b.Begin('T').Raw({0x02, 0, 0}).Run("Plain").End();
    // Numbers are stored here, not counted, so 7 can follow a plain paragraph.
    AppendNew(b, "Other", "Num", 0, 7);
    b.End();
    b.EndRecord();
    return b.Build();
}

Bytes FrameListBody() {
    const std::vector<LevelFormat> bullet = {{0, 6, 1, "", ""}};
    RecordBuilder b;
    b.StreamHeader(2, kWriter4Lead);
    AppendNamePool(b, {{0x0800, "Standard"}, {0x080A, "Heading 1"}});
    b.Begin('F');
    BeginTextFrame(b);
    b.Begin('T').Raw({0x24, 1, 0, 0xFE, 0xFF}).Run("Frame <heading>").End();
    AppendOld(b, "Frame item", 0, &bullet);
    b.Begin('T').Raw({0x24, 0, 0, 0xFE, 0xFF}).Run("one bold word");
    // Id 0x100E over characters 4 to 8, end excluded: "one " takes 0 to 3, so the stretch covers
    // exactly "bold".
    b.Begin('A').ShortBlock({0x0E, 0x10, 0, 0, 4, 0, 8, 0}).U8(8).End();
    b.End();
    EndTextFrame(b);
    b.End();
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    const std::vector<LevelFormat> numbers = {{0, 4, 1, "", "."}};
    AppendOld(b, "Body item", 0, &numbers);
    // Written out by hand because AppendOld would end the record before the frame could be nested
    // in it.
    b.Begin('T').Raw({0x13, 0, 0, 0}).Run("Second");
    BeginTextFrame(b);
    AppendOld(b, "Inner item", 0, &bullet);
    EndTextFrame(b);
    b.End();
    AppendOld(b, "Third", 0);
    AppendOld(b, "After", -1);
    b.End();
    b.EndRecord();
    return b.Build();
}

Bytes Writer5NumberingRules() {
    RecordBuilder b;
    b.StreamHeader(2, kWriter5Lead);
    // A name's position in the pool is the index given to AppendRule: "Num" is 1 and "Bul" is 2.
    AppendNamePool(b, {{0x0404, "Numbering Symbols"}, {0xFFFF, "Num"}, {0xFFFF, "Bul"}});
    b.Begin('0').ShortBlock({0x0C, 0, 0}).U8(0).End();
    AppendRule(b, {{0, 4, 1, "", ")"}, {1, 4, 1, "", ")"}}, 1);
    AppendRule(b, {{0, 6, 1, "", "."}}, 2);
    b.EndRecord();
    return b.Build();
}

}  // namespace sdwtest
