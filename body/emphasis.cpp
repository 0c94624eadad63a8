// SPDX-License-Identifier: MIT
// Bold, italic and underline from a text record's own attributes and its
// paragraph's style.
//
// Layout. A text record 'T' holds a short block, its counted run, then
// records: a group 'S' whose attribute records 'A' are the paragraph's own
// attributes, and attribute records 'A' for stretches of its characters.
// An attribute's short block begins with its id (u16) and a u16; that of a
// stretch goes on with the offsets in the run of its first character and
// of the character after its last (u16 each). The weight (0x100E), the
// posture (0x100A) and the underline (0x100D) hold one byte after the
// short block: weight 8 is bold, 5 normal; posture 2 is italic, 0 upright;
// underline 1 is a single line. A stretch's attribute comes before the
// paragraph's where both say something, the paragraph's before its
// style's (body/style_sheets, the record's short block naming the style),
// and one stretch that turns the emphasis off wins over one that turns it
// on. Other values (and the emphasis of character styles) are not known,
// so they give no emphasis.
//
// Design. As with the placeholders, the record's attributes come after the
// run, so they are looked at first: one header at a time from the end of
// the run, each record passed over by its length, a group's records looked
// at one level down. The same look serves the list item (body/list_items:
// the rule's name in a group, the number and rule records) and the break
// (body/paragraph_break: the first group's attribute records), so that
// the record's records are looked at once for all three; each look closes
// when a read of its own meets the end of the stream, all of them when a
// header does. The list item is delivered first, then the emphasis, then
// the break. The stretches of each kind are kept (up to a fixed
// number: a paragraph with more gives none of that kind, rather than a
// wrong one), cut at every offset any of them begins or ends at, and each
// piece is emphasised or not as above. Where any emphasis is found, the
// run's bytes are read once to turn offsets in the run into offsets in the
// delivered characters (a byte 255 that is no placeholder is not
// delivered). Then the reader goes back to the run.
//
// Termination. Every turn of either loop moves on by at least a header's
// 4 bytes and never past the record holding it (the text record, or the
// group inside it); a record that claims more ends that loop, and a header
// that meets the end of the stream ends the look. The byte count reads at most the
// run's stored length and stops at the end of the stream. Everything else
// loops over fixed-size arrays.
#include "body/emphasis.h"

#include "body/list_items.h"
#include "body/paragraph_break.h"
#include "body/placeholders.h"
#include "body/record_tags.h"
#include "body/style_sheets.h"
#include "frame/routines.h"
#include "frame/structure_state.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint32_t kRunCountBytes = 2;
constexpr uint8_t kIdBytes = 4;       // the id and the u16 after it
constexpr uint8_t kStretchBytes = 8;  // and the stretch's two offsets
constexpr uint32_t kValueBytes = 1;   // the value after the short block
constexpr int kStretchesMax = 32;     // per kind and text record
constexpr int kPiecesMax = 2 * kStretchesMax + 2;

struct EmphasisKind {
    uint16_t attributeId;
    uint8_t onValue;
    uint32_t propertyId;
};

constexpr EmphasisKind kKinds[] = {
    {0x100E, 8, VW_PROP_BOLD},
    {0x100A, 2, VW_PROP_ITALIC},
    {0x100D, 1, VW_PROP_UNDERLINE},
};
constexpr int kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);
static_assert(kKindCount <= kStyleEmphasisKinds);
// A character attribute's id is its style item's which id plus this, less 1.
constexpr uint16_t kFirstCharacterId = 0x1000;

struct Stretch {
    uint16_t first;
    uint16_t end;
    uint8_t on;
};

struct KindLook {
    uint8_t whole;  // 0: the paragraph says nothing, 1: off, 2: on
    uint8_t overflow;
    uint8_t count;
    Stretch stretches[kStretchesMax];
};

// The emphasised stretches of one kind, in offsets of the run, then of the
// delivered characters.
struct KindResult {
    uint8_t count;
    uint16_t first[kPiecesMax];
    uint16_t end[kPiecesMax];
};

// Where the record looked at stands, and for whom.
struct LookPlace {
    ProcContext *ctx;
    uint32_t at;
    uint32_t length;
};

struct Look {
    KindLook kinds[kKindCount];
    KindResult results[kKindCount];
    BreakLook pageBreak;
    ItemLook item;
    uint8_t emphasisOpen;  // 0 once a read of its own met the end of the stream
    uint8_t itemOpen;      // the same, for the list item's look
    uint8_t itemInGroups;  // the list item's look wants the groups' records
    uint16_t runLength;
};

int KindOf(uint16_t id) {
    for (int k = 0; k < kKindCount; ++k)
        if (kKinds[k].attributeId == id) return k;
    return -1;
}

// Notes the emphasis of the attribute record whose header and short block
// (count bytes, block) were just read, of length bytes (header included);
// ends: the reader's ends met before that block; inGroup: one of the
// paragraph's own attributes.
void NoteEmphasis(StreamReader *reader, uint32_t length, bool inGroup, uint8_t count,
                  const uint8_t *block, uint32_t ends, Look *look) {
    if (count < kIdBytes || length < kRecordHeaderSize + 1u + count + kValueBytes) return;
    const int kind = KindOf(static_cast<uint16_t>(block[0] | block[1] << 8));
    if (kind < 0) return;
    const uint16_t value = ReaderGetByte(reader);
    if (ReaderMetEndSince(reader, ends)) return;
    const uint8_t on = value == kKinds[kind].onValue ? 1 : 0;
    KindLook &entry = look->kinds[kind];
    if (inGroup) {
        entry.whole = static_cast<uint8_t>(on + 1);
        return;
    }
    if (count < kStretchBytes) return;
    const uint16_t first = static_cast<uint16_t>(block[4] | block[5] << 8);
    const uint16_t end = static_cast<uint16_t>(block[6] | block[7] << 8);
    if (first >= end) return;
    if (entry.count == kStretchesMax) {
        entry.overflow = 1;
        return;
    }
    entry.stretches[entry.count++] = Stretch{first, end, on};
}

// The attribute record at position whose header was just read: its short
// block read once for the looks still open that want it (the break only in
// the first group, the list item only in groups). A look one of whose
// reads met the end of the stream is closed.
void NoteAttribute(StreamReader *reader, const LookPlace &place, bool inGroup, Look *look) {
    const bool emphasis = look->emphasisOpen != 0;
    const bool pageBreak = inGroup && look->pageBreak.open != 0;
    const bool item = inGroup && look->itemOpen != 0 && look->itemInGroups != 0;
    if (!emphasis && !pageBreak && !item) return;
    uint8_t block[kShortBlockMax];
    uint8_t count = 0;
    const uint32_t ends = ReaderEndsMet(reader);
    ReaderGetShortBlock(reader, block, &count);
    if (emphasis) NoteEmphasis(reader, place.length, inGroup, count, block, ends, look);
    if (pageBreak) NoteBreakAttribute(reader, place.length, count, block, ends, &look->pageBreak);
    if (item)
        NoteItemAttribute(reader, place.ctx, place.at, place.length, count, block, ends,
                          &look->item);
    if (!ReaderMetEndSince(reader, ends)) return;
    if (emphasis) look->emphasisOpen = 0;
    if (pageBreak) look->pageBreak.open = 0;
    if (item) look->itemOpen = 0;
}

bool AnyOpen(const Look &look, bool inGroup) {
    return look.emphasisOpen != 0 || look.pageBreak.open != 0 ||
           (look.itemOpen != 0 && (!inGroup || look.itemInGroups != 0));
}

// Looks at the records from position up to end, one level down into a
// group when inGroup is false, while a look is open.
void LookAtRecords(StreamReader *reader, ProcContext *ctx, uint32_t position, uint32_t end,
                   bool inGroup, Look *look) {
    while (end >= position && end - position >= kRecordHeaderSize && AnyOpen(*look, inGroup)) {
        ReaderSeek(reader, position);
        const uint32_t ends = ReaderEndsMet(reader);
        const uint32_t header = ReaderGetU32(reader);
        if (ReaderMetEndSince(reader, ends)) {
            look->emphasisOpen = 0;
            look->pageBreak.open = 0;
            look->itemOpen = 0;
            return;
        }
        const uint32_t length =
            LengthOf(header) < kRecordHeaderSize ? kRecordHeaderSize : LengthOf(header);
        if (length > end - position) return;
        const uint8_t tag = TagOf(header);
        if (tag == kTagAttribute)
            NoteAttribute(reader, LookPlace{ctx, position, length}, inGroup, look);
        if (tag == kTagGroup && !inGroup) {
            LookAtRecords(reader, ctx, position + kRecordHeaderSize, position + length, true, look);
            look->pageBreak.open = 0;
        }
        if (!inGroup && look->itemOpen != 0 && tag != kTagGroup && tag != kTagAttribute) {
            const uint32_t itemEnds = ReaderEndsMet(reader);
            if (NoteItemRecord(reader, ctx, tag, position, length, &look->item) &&
                ReaderMetEndSince(reader, itemEnds))
                look->itemOpen = 0;
        }
        position += length;
    }
}

// What a style with its parents says of kind k: 1 nothing, 2 off, 3 on;
// worked out once per style and kept in its record.
uint8_t StyleSays(StyleSheetTable *styles, uint16_t style, int k) {
    uint8_t &said = styles->styles[style].emphasis[k];
    if (said != 0) return said;
    const StyleItemAnswer answer =
        StyleItemOf(styles, style, kKinds[k].attributeId - kFirstCharacterId + 1);
    if (answer.known == 0)
        said = 2;  // a style on the way lost items: it may turn the kind off
    else if (answer.bytes == nullptr || answer.length < kValueBytes)
        said = 1;
    else
        said = answer.bytes[0] == kKinds[k].onValue ? 3 : 2;
    return said;
}

// What the paragraph's style (and its parents) says, for each kind its
// own attributes leave open.
void TakeParagraphStyle(const ProcContext *ctx, uint8_t count, const uint8_t *block, Look *look) {
    const StructureState *structure = ctx->extended.structure;
    if (count < 2 || structure == nullptr || structure->styles == nullptr) return;
    const uint16_t name = static_cast<uint16_t>(block[0] | block[1] << 8);
    if (name >= structure->names.count) return;
    const uint16_t style = structure->names.paragraphStyles[name];
    if (style == kNoStyle || style >= structure->styles->count) return;
    for (int k = 0; k < kKindCount; ++k) {
        KindLook &entry = look->kinds[k];
        if (entry.whole != 0) continue;
        const uint8_t said = StyleSays(structure->styles, style, k);
        if (said > 1) entry.whole = static_cast<uint8_t>(said - 1);
    }
}

void AddPoint(uint16_t *points, int *count, uint16_t point) {
    int at = *count;
    for (int i = 0; i < *count; ++i)
        if (points[i] == point) return;
    for (; at > 0 && points[at - 1] > point; --at) points[at] = points[at - 1];
    points[at] = point;
    ++*count;
}

// Whether the run's character at offset is emphasised by kind.
bool OnAt(const KindLook &kind, uint16_t offset) {
    bool covered = false;
    for (uint8_t i = 0; i < kind.count; ++i) {
        const Stretch &s = kind.stretches[i];
        if (offset < s.first || offset >= s.end) continue;
        if (s.on == 0) return false;
        covered = true;
    }
    return covered || kind.whole == 2;
}

// The emphasised pieces of one kind, merged, in offsets of the run.
void Resolve(const KindLook &kind, uint16_t runLength, KindResult *result) {
    result->count = 0;
    if (kind.overflow != 0 || runLength == 0) return;
    if (kind.count == 0) {
        // The paragraph's own or its style's emphasis alone: all or nothing.
        if (kind.whole != 2) return;
        result->first[0] = 0;
        result->end[0] = runLength;
        result->count = 1;
        return;
    }
    uint16_t points[kPiecesMax];
    int count = 0;
    AddPoint(points, &count, 0);
    AddPoint(points, &count, runLength);
    for (uint8_t i = 0; i < kind.count; ++i) {
        const Stretch &s = kind.stretches[i];
        if (s.first < runLength) AddPoint(points, &count, s.first);
        if (s.end < runLength) AddPoint(points, &count, s.end);
    }
    for (int i = 0; i + 1 < count; ++i) {
        if (!OnAt(kind, points[i])) continue;
        if (result->count > 0 && result->end[result->count - 1] == points[i]) {
            result->end[result->count - 1] = points[i + 1];
            continue;
        }
        result->first[result->count] = points[i];
        result->end[result->count] = points[i + 1];
        ++result->count;
    }
}

// Turns the results' offsets in the run into offsets in the delivered
// characters, reading the run's bytes from the reader's position.
void MapToDelivered(StreamReader *reader, RunPlaceholders *places, Look *look) {
    uint16_t points[kKindCount * 2 * kPiecesMax];
    int count = 0;
    for (const KindResult &result : look->results)
        for (uint8_t i = 0; i < result.count; ++i) {
            AddPoint(points, &count, result.first[i]);
            AddPoint(points, &count, result.end[i]);
        }
    uint16_t mapped[kKindCount * 2 * kPiecesMax];
    uint32_t dropped = 0;
    int next = 0;
    uint32_t offset = 0;
    for (; offset < look->runLength; ++offset) {
        for (; next < count && points[next] == offset; ++next)
            mapped[next] = static_cast<uint16_t>(offset - dropped);
        const uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) break;
        if (byte == 0xFF && PlaceholderKindAt(places, offset) == 0) ++dropped;
    }
    // Points past a run cut short by the end of the stream end where its
    // delivered characters end.
    for (; next < count; ++next) mapped[next] = static_cast<uint16_t>(offset - dropped);
    for (KindResult &result : look->results)
        for (uint8_t i = 0; i < result.count; ++i)
            for (int p = 0; p < count; ++p) {
                if (points[p] == result.first[i]) result.first[i] = mapped[p];
                if (points[p] == result.end[i]) result.end[i] = mapped[p];
            }
}

void AppendDecimal(const ProcContext *ctx, uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) OutChar(ctx, static_cast<uint8_t>(digits[--count]));
}

void DeliverStretch(const ProcContext *ctx, uint32_t propertyId, uint16_t first, uint16_t end) {
    VwTagInfo info{propertyId};
    OutTagBegin(ctx, VW_TAG_PROPERTY, propertyId, &info);
    AppendDecimal(ctx, first);
    OutChar(ctx, ' ');
    AppendDecimal(ctx, end);
    OutTagEnd(ctx, VW_TAG_PROPERTY);
}

}  // namespace

void DeliverListItemAndEmphasis(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd,
                                uint8_t lead, uint8_t count, const uint8_t *block) {
    const uint32_t runAt = ReaderTell(reader);
    // Only the counts and flags are cleared: the stretches and pieces are
    // read only up to their counts (clearing the whole look cost more than
    // looking at most paragraphs).
    Look look;
    for (KindLook &kind : look.kinds) {
        kind.whole = 0;
        kind.overflow = 0;
        kind.count = 0;
    }
    for (KindResult &result : look.results) result.count = 0;
    look.pageBreak = BreakLook{};
    look.emphasisOpen = 0;
    look.itemOpen = 0;
    look.itemInGroups = ItemLookEntersGroups(ctx) ? 1 : 0;
    look.runLength = 0;
    if (!ReaderGetWhole(reader, &look.runLength) || recordEnd < runAt ||
        recordEnd - runAt < kRunCountBytes + look.runLength) {
        ReaderSeek(reader, runAt);
        return;
    }
    look.emphasisOpen = 1;
    look.pageBreak.open = 1;
    look.itemOpen = 1;
    BeginItemLook(&look.item);
    LookAtRecords(reader, ctx, runAt + kRunCountBytes + look.runLength, recordEnd, false, &look);
    DeliverListItem(ctx, lead, count, block, look.item);
    TakeParagraphStyle(ctx, count, block, &look);
    bool any = false;
    for (int k = 0; k < kKindCount; ++k) {
        Resolve(look.kinds[k], look.runLength, &look.results[k]);
        any = any || look.results[k].count > 0;
    }
    if (any) {
        RunPlaceholders &places = ctx->extended.placeholders;
        ReaderSeek(reader, runAt);
        NotePlaceholders(reader, recordEnd, &places);
        ReaderSeek(reader, runAt + kRunCountBytes);
        MapToDelivered(reader, &places, &look);
        places.count = 0;
        for (int k = 0; k < kKindCount; ++k)
            for (uint8_t i = 0; i < look.results[k].count; ++i)
                if (look.results[k].first[i] < look.results[k].end[i])
                    DeliverStretch(ctx, kKinds[k].propertyId, look.results[k].first[i],
                                   look.results[k].end[i]);
    }
    DeliverParagraphBreak(ctx, look.pageBreak);
    ReaderSeek(reader, runAt);
}

}  // namespace sdw
