// SPDX-License-Identifier: MIT
// The numbering rules, as StarOffice writes them.
//
//   'R'  Writer 3.x and 4.0, in the text record of a list's first paragraph:
//          u8      (not used)
//          u8      count of levels stored
//          count × u8   each stored level, 0 to 9
//          count × 'n'  each level's format, in the same order
//        Writer 5, in the "SwNumRules" stream:
//          short block  u16 the rule's name, as a number in the stream's
//                       name pool '!'; further bytes not used
//          u8 count, count × u8, count × 'n'  as above
//   'n'  a level's format:
//          4 counted byte strings   prefix, suffix, the bullet's font name,
//                                   the font's style name
//          u16     the label's character style (not used)
//          u8      the number's kind: 0 "A", 1 "a", 2 "I", 3 "i", 4 "1",
//                  6 a bullet (others are not known)
//          u8      the bullet's character
//          u8      how many levels the label shows (Writer 5: 1, its own)
//          u16     the first item's number
//          ...     indents and the bullet's font (not used)
//
// "SwNumRules" begins with a stream header like the body's, then a name
// pool '!' (as the body's: u8, u16 count, then per name a u16 pool id and
// a counted byte string), the outline rule '0', the rules 'R', and 'Z'.
//
// Design and termination. Every field is read only when it lies before the
// end of the record holding it: a format or rule cut short keeps what was
// read before and leaves the rest unknown. The loops over a rule's levels
// run at most its count (a byte) and move on by at least a record header
// each; the stream's loop moves on by at least a header per record and
// ends at 'Z', at the end of the stream, or at a record that claims to
// reach past it; finding a rule's name walks the pool once, each name
// taking at least its 4 bytes of fields.
#include "body/numbering_rules.h"

#include <cstring>

#include "body/record_tags.h"
#include "frame/structure_state.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint8_t kTagRule = 'R';
constexpr uint8_t kTagFormat = 'n';
constexpr uint8_t kTagPool = '!';
constexpr uint32_t kPoolLeadBytes = 3;   // the u8 and the count
constexpr uint32_t kNameFieldBytes = 4;  // pool id and length
constexpr uint32_t kCountBytes = 2;
constexpr uint32_t kFormatFixedBytes = 2 + 1 + 1 + 1 + 2;  // style, kind, bullet, levels, start
constexpr uint8_t kTooLong = 0xFF;

uint32_t EndOf(uint32_t start, uint32_t length) {
    return length > UINT32_MAX - start ? UINT32_MAX : start + length;
}

bool Fits(const StreamReader *reader, uint32_t end, uint32_t bytes) {
    const uint32_t at = ReaderTell(reader);
    return at <= end && end - at >= bytes;
}

// A counted byte string before end, its first kListAffixMax bytes kept in
// bytes (length kTooLong when it is longer; nothing kept when bytes is
// null); false
// when it does not fit.
bool ReadCounted(StreamReader *reader, uint32_t end, uint8_t *bytes, uint8_t *length) {
    uint16_t count = 0;
    if (!Fits(reader, end, kCountBytes) || !ReaderGetWhole(reader, &count) ||
        !Fits(reader, end, count))
        return false;
    const bool keep = bytes != nullptr && count <= kListAffixMax;
    if (keep) {
        for (uint16_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(ReaderGetByte(reader));
        *length = static_cast<uint8_t>(count);
    } else {
        ReaderTakeBytes(reader, count);
        if (length != nullptr) *length = kTooLong;
    }
    return true;
}

// A format's body, from the reader's position up to end.
bool ReadFormat(StreamReader *reader, uint32_t end, ListFormat *format) {
    ListFormat read{};
    const uint32_t ends = ReaderEndsMet(reader);
    if (!ReadCounted(reader, end, read.prefix, &read.prefixLength) ||
        !ReadCounted(reader, end, read.suffix, &read.suffixLength) ||
        !ReadCounted(reader, end, nullptr, nullptr) ||
        !ReadCounted(reader, end, nullptr, nullptr) || !Fits(reader, end, kFormatFixedBytes))
        return false;
    ReaderGetU16(reader);
    read.type = static_cast<uint8_t>(ReaderGetByte(reader));
    read.bullet = static_cast<uint8_t>(ReaderGetByte(reader));
    read.upper = static_cast<uint8_t>(ReaderGetByte(reader));
    read.start = ReaderGetU16(reader);
    if (ReaderMetEndSince(reader, ends)) return false;
    read.known = 1;
    *format = read;
    return true;
}

// The levels and formats of a rule, after its own fields.
void ReadLevels(StreamReader *reader, uint32_t end, ListRule *rule) {
    *rule = ListRule{};
    if (!Fits(reader, end, 1)) return;
    const uint8_t count = static_cast<uint8_t>(ReaderGetByte(reader));
    if (!Fits(reader, end, count)) return;
    uint8_t levels[UINT8_MAX];
    for (uint8_t i = 0; i < count; ++i) levels[i] = static_cast<uint8_t>(ReaderGetByte(reader));
    for (uint8_t i = 0; i < count; ++i) {
        const uint32_t at = ReaderTell(reader);
        if (!Fits(reader, end, kRecordHeaderSize)) return;
        const uint32_t header = ReaderGetU32(reader);
        const uint32_t length = LengthOf(header);
        if (TagOf(header) != kTagFormat || length < kRecordHeaderSize || length > end - at) return;
        ListFormat format{};
        if (levels[i] < kListLevels && ReadFormat(reader, at + length, &format))
            rule->levels[levels[i]] = format;
        ReaderSeek(reader, at + length);
    }
}

// The name numbered index in the pool whose record body begins at start
// and ends at end, into rule's name; false when the pool has no such name
// or it is longer than kept.
bool NameFromPool(StreamReader *reader, uint32_t start, uint32_t end, uint16_t index,
                  NamedRule *rule) {
    ReaderSeek(reader, start);
    uint16_t count = 0;
    if (!Fits(reader, end, kPoolLeadBytes)) return false;
    ReaderGetByte(reader);
    if (!ReaderGetWhole(reader, &count) || index >= count) return false;
    for (uint16_t i = 0;; ++i) {
        uint16_t poolId = 0;
        uint16_t length = 0;
        if (!Fits(reader, end, kNameFieldBytes) || !ReaderGetWhole(reader, &poolId) ||
            !ReaderGetWhole(reader, &length) || !Fits(reader, end, length))
            return false;
        if (i == index) {
            if (length > kRuleNameMax) return false;
            for (uint16_t b = 0; b < length; ++b)
                rule->name[b] = static_cast<uint8_t>(ReaderGetByte(reader));
            rule->nameLength = static_cast<uint8_t>(length);
            return true;
        }
        ReaderTakeBytes(reader, length);
    }
}

// A rule record of the stream, its body from the reader's position to end.
void ReadNamedRule(StreamReader *reader, uint32_t end, uint32_t poolStart, uint32_t poolEnd,
                   ListRules *rules) {
    uint8_t block[kShortBlockMax];
    uint8_t count = 0;
    if (rules->count >= kMaxNamedRules || !Fits(reader, end, 1)) return;
    const uint32_t ends = ReaderEndsMet(reader);
    ReaderGetShortBlock(reader, block, &count);
    if (count < 2 || ReaderMetEndSince(reader, ends) || ReaderTell(reader) > end) return;
    const uint16_t nameIndex = static_cast<uint16_t>(block[0] | block[1] << 8);
    NamedRule &rule = rules->named[rules->count];
    ReadLevels(reader, end, &rule.rule);
    if (poolEnd > poolStart && NameFromPool(reader, poolStart, poolEnd, nameIndex, &rule))
        ++rules->count;
}

}  // namespace

void ReadTextRule(StreamReader *reader, uint32_t end, ListRule *rule) {
    *rule = ListRule{};
    if (!Fits(reader, end, 1)) return;
    ReaderGetByte(reader);
    ReadLevels(reader, end, rule);
}

void ReadNumberingRules(ProcContext *ctx, StreamReader *reader) {
    StructureState *structure = ctx->extended.structure;
    if (structure == nullptr) return;
    ListRules &rules = structure->lists;
    rules.count = 0;
    ReaderSkipHeader(reader);
    uint32_t poolStart = 0;
    uint32_t poolEnd = 0;
    for (;;) {
        const uint32_t at = ReaderTell(reader);
        const uint32_t ends = ReaderEndsMet(reader);
        const uint32_t header = ReaderGetU32(reader);
        if (ReaderMetEndSince(reader, ends) || TagOf(header) == kTagEnd) return;
        const uint32_t length = LengthOf(header);
        if (length < kRecordHeaderSize) return;
        const uint32_t end = EndOf(at, length);
        if (TagOf(header) == kTagPool) {
            poolStart = at + kRecordHeaderSize;
            poolEnd = end;
        } else if (TagOf(header) == kTagRule) {
            ReadNamedRule(reader, end, poolStart, poolEnd, &rules);
        }
        ReaderSeek(reader, end);
    }
}

const ListRule *FindNamedRule(const ListRules &rules, const uint8_t *name, uint16_t length) {
    for (uint16_t i = 0; i < rules.count; ++i) {
        const NamedRule &rule = rules.named[i];
        if (rule.nameLength == length && std::memcmp(rule.name, name, length) == 0)
            return &rule.rule;
    }
    return nullptr;
}

}  // namespace sdw
