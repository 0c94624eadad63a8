// SPDX-License-Identifier: MIT
// List items, as StarOffice writes them.
//
// Writer 3.x and 4.0: a text record's short block holds the paragraph's
// list level when bit 4 of its lead byte is set (200: a paragraph of a list
// that shows no number; body/name_pool delivers the level). A rule record
// 'R' after the run begins a list of that rule: the items that follow are
// numbered by it, level by level, each level's first item (after an item
// of a level above it) with its level's start, every next one with one
// more, until the next rule record.
//
// Writer 5: the paragraph's own attributes (the group 'S' after its run)
// name its rule, a rule of "SwNumRules":
//   'A'  short block: id 0x4009, ...; a counted byte string: the name
// and a record '3' after the run gives its level and number:
//   '3'  short block: the level (0 to 9; bit 5 set: an item that shows no
//        number); u16 the item's number, as Writer counted it
//
// A label is the level's prefix, the number in the level's kind and its
// suffix ("1.", "a", "IV."); a bullet's is its character. Only what the
// rules say for certain is delivered: no label for a level whose label
// shows the levels above it, for letters past "z", for Roman numbers past
// 3999 or for a bullet other than 0x95 (the bullet of StarOffice's own
// rules); no kind for a level the rule does not store or a kind not known.
//
// Design and termination. As with the emphasis, the record's records come
// after the run, so they are looked at first: one header at a time from
// the run's end, each passed over by its length (at least a header's 4
// bytes), never past the record holding it, a group looked at one level
// down; then the reader goes back to the run. Labels are built in fixed
// buffers of bounded length.
#include "body/list_items.h"

#include "body/anchor.h"
#include "body/numbering_rules.h"
#include "body/record_tags.h"
#include "frame/layout_family.h"
#include "frame/routines.h"
#include "frame/structure_state.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint8_t kTagRule = 'R';
constexpr uint8_t kTagNumber = '3';
constexpr uint16_t kRuleNameId = 0x4009;
constexpr uint8_t kListLevelFlag = 0x10;
constexpr uint8_t kNoNumberFlag = 0x20;
constexpr uint8_t kBulletType = 6;
constexpr uint8_t kKnownBullet = 0x95;
constexpr uint16_t kLetters = 26;
constexpr uint16_t kRomanMax = 3999;
constexpr int kNumberTextMax = 20;  // "MMMDCCCLXXXVIII" (15) is the longest

// The rule's name of an attribute record of the paragraph's own, at
// position, of length bytes, whose short block was just read.
void NoteRuleName(StreamReader *reader, uint32_t at, uint32_t length, uint8_t count,
                  const uint8_t *block, uint32_t ends, ItemLook *look) {
    const uint32_t end = at + length;
    if (count < 2 || static_cast<uint16_t>(block[0] | block[1] << 8) != kRuleNameId) return;
    uint16_t nameLength = 0;
    const uint32_t nameAt = ReaderTell(reader) + 2;
    if (nameAt > end || !ReaderGetWhole(reader, &nameLength) || nameLength > end - nameAt ||
        nameLength > kRuleNameMax)
        return;
    for (uint16_t i = 0; i < nameLength; ++i)
        look->name[i] = static_cast<uint8_t>(ReaderGetByte(reader));
    if (ReaderMetEndSince(reader, ends)) return;
    look->nameLength = static_cast<uint8_t>(nameLength);
}

void NoteNumber(StreamReader *reader, uint32_t at, uint32_t length, ItemLook *look) {
    uint8_t block[kShortBlockMax];
    uint8_t count = 0;
    const uint32_t end = at + length;
    const uint32_t ends = ReaderEndsMet(reader);
    ReaderGetShortBlock(reader, block, &count);
    if (count < 1 || ReaderMetEndSince(reader, ends) || ReaderTell(reader) > end) return;
    look->hasNumber = 1;
    look->levelByte = block[0];
    uint16_t number = 0;
    if (end - ReaderTell(reader) >= 2 && ReaderGetWhole(reader, &number)) {
        look->number = number;
        look->hasNumberValue = 1;
    }
}

// The number written in the level's kind, into text; its length, 0 when
// it cannot be told.
int NumberText(uint8_t type, uint32_t number, char *text) {
    int length = 0;
    if (type == 4) {
        char digits[10];
        do {
            digits[length++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        for (int i = 0; i < length; ++i) text[i] = digits[length - 1 - i];
        return length;
    }
    if (type == 0 || type == 1) {
        if (number < 1 || number > kLetters) return 0;
        text[0] = static_cast<char>((type == 0 ? 'A' : 'a') + number - 1);
        return 1;
    }
    if (type == 2 || type == 3) {
        if (number < 1 || number > kRomanMax) return 0;
        struct Numeral {
            uint16_t value;
            const char *upper;
        };
        static constexpr Numeral kNumerals[] = {
            {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
            {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
        for (const Numeral &numeral : kNumerals)
            while (number >= numeral.value && length + 2 <= kNumberTextMax) {
                for (const char *c = numeral.upper; *c != '\0'; ++c)
                    text[length++] = type == 2 ? *c : static_cast<char>(*c - 'A' + 'a');
                number -= numeral.value;
            }
        return length;
    }
    return 0;
}

// "1", "a", "A", "i" or "I": the level's number kind as HTML names it.
char FormatOf(uint8_t type) {
    static constexpr char kFormats[] = {'A', 'a', 'I', 'i', '1'};
    return type < sizeof(kFormats) ? kFormats[type] : '\0';
}

void DeliverText(const ProcContext *ctx, uint32_t tagId, const uint8_t *first, int firstLength,
                 const char *middle, int middleLength, const uint8_t *last, int lastLength) {
    VwTagInfo info{tagId};
    OutTagBegin(ctx, VW_TAG_PROPERTY, tagId, &info);
    for (int i = 0; i < firstLength; ++i) OutChar(ctx, first[i]);
    for (int i = 0; i < middleLength; ++i) OutChar(ctx, static_cast<uint8_t>(middle[i]));
    for (int i = 0; i < lastLength; ++i) OutChar(ctx, last[i]);
    OutTagEnd(ctx, VW_TAG_PROPERTY);
}

// The item's kind, number, format and label by the level's format; a
// number only when shown.
void DeliverByFormat(const ProcContext *ctx, const ListFormat &format, bool shown,
                     uint32_t number) {
    if (format.known == 0) return;
    if (format.type == kBulletType) {
        DeliverNumberProperty(ctx, VW_PROP_LIST_KIND, VW_LIST_BULLETED);
        if (shown && format.bullet == kKnownBullet)
            DeliverText(ctx, VW_PROP_LIST_LABEL, &format.bullet, 1, nullptr, 0, nullptr, 0);
        return;
    }
    const char kind = FormatOf(format.type);
    if (kind == '\0') return;
    DeliverNumberProperty(ctx, VW_PROP_LIST_KIND, VW_LIST_NUMBERED);
    if (!shown) return;
    DeliverNumberProperty(ctx, VW_PROP_LIST_NUMBER, number);
    DeliverText(ctx, VW_PROP_LIST_FORMAT, nullptr, 0, &kind, 1, nullptr, 0);
    char text[kNumberTextMax];
    const int length = NumberText(format.type, number, text);
    if (length == 0 || format.upper > 1 || format.prefixLength > kListAffixMax ||
        format.suffixLength > kListAffixMax)
        return;
    DeliverText(ctx, VW_PROP_LIST_LABEL, format.prefix, format.prefixLength, text, length,
                format.suffix, format.suffixLength);
}

// Writer 3.x and 4.0: the item's number counted in the current rule.
void CountItem(const ProcContext *ctx, uint8_t level) {
    ListCounting &counting = ctx->extended.structure->lists.counting;
    const ListFormat &format = counting.rule.levels[level];
    const uint16_t start = format.known != 0 ? format.start : 1;
    counting.numbers[level] =
        counting.counted[level] != 0 ? static_cast<uint16_t>(counting.numbers[level] + 1) : start;
    counting.counted[level] = 1;
    for (int deeper = level + 1; deeper < kListLevels; ++deeper) counting.counted[deeper] = 0;
    if (counting.hasRule != 0) DeliverByFormat(ctx, format, true, counting.numbers[level]);
}

void DeliverWriter5Item(const ProcContext *ctx, const ItemLook &look) {
    if (look.hasNumber == 0) return;
    const uint8_t level = static_cast<uint8_t>(look.levelByte & ~kNoNumberFlag);
    if (level >= kListLevels) return;
    DeliverNumberProperty(ctx, VW_PROP_LIST_LEVEL, level + 1u);
    if (look.nameLength > kRuleNameMax) return;
    const ListRule *rule =
        FindNamedRule(ctx->extended.structure->lists, look.name, look.nameLength);
    if (rule == nullptr) return;
    const bool shown = (look.levelByte & kNoNumberFlag) == 0 && look.hasNumberValue != 0;
    DeliverByFormat(ctx, rule->levels[level], shown, look.number);
}

}  // namespace

void BeginItemLook(ItemLook *look) {
    *look = ItemLook{};
    look->nameLength = 0xFF;
}

bool ItemLookEntersGroups(const ProcContext *ctx) { return ctx->family == LayoutFamily::kWriter5; }

void NoteItemAttribute(StreamReader *reader, const ProcContext *ctx, uint32_t at, uint32_t length,
                       uint8_t count, const uint8_t *block, uint32_t ends, ItemLook *look) {
    if (ctx->family == LayoutFamily::kWriter5)
        NoteRuleName(reader, at, length, count, block, ends, look);
}

bool NoteItemRecord(StreamReader *reader, ProcContext *ctx, uint8_t tag, uint32_t at,
                    uint32_t length, ItemLook *look) {
    const bool writer5 = ctx->family == LayoutFamily::kWriter5;
    if (tag == kTagNumber && writer5) {
        NoteNumber(reader, at, length, look);
        return true;
    }
    if (tag == kTagRule && !writer5) {
        ListCounting &counting = ctx->extended.structure->lists.counting;
        ReadTextRule(reader, at + length, &counting.rule);
        counting.hasRule = 1;
        for (uint8_t &counted : counting.counted) counted = 0;
        return true;
    }
    return false;
}

void DeliverListItem(ProcContext *ctx, uint8_t lead, uint8_t count, const uint8_t *data,
                     const ItemLook &look) {
    if (ctx->family == LayoutFamily::kWriter5) {
        DeliverWriter5Item(ctx, look);
        return;
    }
    if ((lead & kListLevelFlag) != 0 && count >= 3 && data[2] < kListLevels)
        CountItem(ctx, data[2]);
}

}  // namespace sdw
