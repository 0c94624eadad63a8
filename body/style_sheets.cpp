// SPDX-License-Identifier: MIT
// The style sheets.
//
// Layout. The "SfxStyleSheets" stream is built of records, each a u32
// header (its kind in the low byte, the length of what follows in the high
// 24 bits) and its bytes. A record with a table begins with u8 type, u8
// version, u16 tag, u16 count and the u32 stream position of its table:
// count u32 entries after its contents, entry i giving in its high 24 bits
// the offset of content i from the record's header (content i ends where
// i + 1 begins, the last at the table). The stream holds:
//
//   10 bytes         not used
//   item pool        record of kind 1:
//     6 bytes, u16 count and the pool's name ("SWG"),
//     a record       (kind 0) not used,
//     the items      record with a table, tag 0x30; each content:
//       u16 slot id, u16 which id, u16 version, u16 count, then a record
//       with a table, tag 0x40, whose contents are the items stored for
//       that which id: u16 surrogate, u16 references, the item's bytes
//     (the pool's defaults and the rest: not used)
//   style pool       record of kind 3 right after the item pool:
//     a record       (kind 0) not used,
//     the styles     record with a table, tag 0x20; each content:
//       name, parent's name, next style's name: u16 count and bytes each
//       u16 family (1 character, 2 paragraph, 4 frame), u16 mask,
//       u16 count and bytes (help file), u32 help id,
//       u16 item count, each item: u16 which id, u16 slot id, u16 surrogate
//         (0xFFFF: the item is held here, as u16 version, u32 length and
//         its bytes; else it is the pool's item of that which id and
//         surrogate),
//       u16 version, u32 length and that many bytes: the style's pool id
//         (u16) and its outline level (u8, 0xC9 none), then more not used.
//
// An item's bytes are those the body's attribute records of the same id
// hold after their short block (the weight's byte 8 bold, the posture's 2
// italic). Writer 3.1, 4.0 and 5 files are alike in all this; the corpus
// documents' styles read so, with their names, parents and items.
//
// Design. The stream is read where each piece says it is: every content
// through its table entry and inside its record, every field checked to
// end inside the content holding it, so that a damaged record gives up
// only itself (a style, or the pool's items of one which id). The pool's
// items are noted by place first, their bytes copied as they are passed
// (up to a fixed room); each style's set then copies the bytes of those it
// names into the table, so that nothing of the stream is needed
// afterwards. A table's entries are read some at a time, not one by one
// between its contents: the reader's buffer is small (2 KiB by default),
// and each jump out of it reads the buffer again. Parents are found by name once every style is
// read.
//
// Termination. Each loop counts a u16 count read from the stream, or the
// bytes of one counted field (at most 65,535), and does bounded work per
// turn: a look-up in the pool's places (at most kPoolItemsMax) or the
// styles (at most kStylesMax). Nothing is read twice except a table's
// entries (at most twice) and the bytes of a pool item that found no room
// among the copies, once per style naming it. The walk up a style's parents is
// bounded by kStylesMax steps (see StyleItemOf).
#include "body/style_sheets.h"

#include <cstring>

#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint32_t kLeadBytes = 10;
constexpr uint8_t kItemPoolKind = 1;
constexpr uint8_t kStylePoolKind = 3;
constexpr uint8_t kPlainKind = 0;
constexpr uint32_t kItemPoolFixedBytes = 6;
constexpr uint16_t kItemsTag = 0x30;
constexpr uint16_t kItemTag = 0x40;
constexpr uint16_t kStylesTag = 0x20;
constexpr uint32_t kTableRecordFields = 10;  // type, version, tag, count, table position
constexpr uint32_t kItemEntryFields = 8;     // slot id, which id, version, count
constexpr uint32_t kStoredItemLead = 4;      // surrogate, references
constexpr uint32_t kSetItemFields = 6;       // which id, slot id, surrogate
constexpr uint32_t kHeldItemLead = 6;        // version, length
constexpr uint16_t kHeldItem = 0xFFFF;
constexpr uint32_t kStyleDataLead = 6;   // version, length
constexpr uint32_t kStyleDataKnown = 3;  // pool id, outline level

struct Span {
    uint32_t at;
    uint32_t end;
};

// Table entries read at once: the contents are read between their entries,
// and a reader whose buffer holds less than the stream would read it again
// for every entry.
constexpr uint16_t kEntryWindow = 64;

struct TableRecord {
    uint32_t headerAt;
    uint16_t count;
    uint32_t tableAt;
    uint16_t windowFirst;  // entries windowFirst on, windowCount of them, in window
    uint16_t windowCount;
    uint32_t window[kEntryWindow];
};

uint32_t EndOf(uint32_t start, uint32_t length) {
    return length > UINT32_MAX - start ? UINT32_MAX : start + length;
}

bool Fits(const StreamReader *reader, uint32_t end, uint32_t need) {
    return EndOf(ReaderTell(reader), need) <= end;
}

// A record header of kind at the reader's position whose bytes end by
// limit; the reader is left after the header.
bool ReadRecord(StreamReader *reader, uint32_t limit, uint8_t kind, Span *body) {
    uint32_t header = 0;
    if (!Fits(reader, limit, 4) || !ReaderGetWhole(reader, &header)) return false;
    if ((header & 0xFF) != kind) return false;
    body->at = ReaderTell(reader);
    body->end = EndOf(body->at, header >> 8);
    return body->end <= limit;
}

// A record with a table and the tag at the reader's position, inside limit.
bool ReadTableRecord(StreamReader *reader, uint32_t limit, uint16_t tag, TableRecord *record,
                     Span *body) {
    record->headerAt = ReaderTell(reader);
    if (!ReadRecord(reader, limit, kPlainKind, body) ||
        !Fits(reader, body->end, kTableRecordFields))
        return false;
    ReaderGetByte(reader);
    ReaderGetByte(reader);
    const uint16_t ownTag = ReaderGetU16(reader);
    record->count = ReaderGetU16(reader);
    record->tableAt = ReaderGetU32(reader);
    const uint32_t contents = ReaderTell(reader);
    return ownTag == tag && record->tableAt >= contents &&
           EndOf(record->tableAt, 4u * record->count) <= body->end;
}

// Entry i of the record's table: from the window of entries read at once
// where it holds it, else read alone (where the window meets the end of the
// stream, as the entry alone would read there).
uint32_t EntryOf(StreamReader *reader, TableRecord *record, uint16_t i) {
    if (i >= record->windowFirst && i - record->windowFirst < record->windowCount)
        return record->window[i - record->windowFirst];
    ReaderSeek(reader, record->tableAt + 4u * i);
    record->windowFirst = i;
    record->windowCount = 0;
    const uint32_t ends = ReaderEndsMet(reader);
    while (record->windowCount < kEntryWindow && i + record->windowCount < record->count) {
        const uint32_t entry = ReaderGetU32(reader);
        if (ReaderMetEndSince(reader, ends)) break;
        record->window[record->windowCount++] = entry;
    }
    if (record->windowCount > 0) return record->window[0];
    ReaderSeek(reader, record->tableAt + 4u * i);
    return ReaderGetU32(reader);
}

// Content i of the record: from its table entry to the next one's (the
// last to the table), inside the record's contents.
bool ContentOf(StreamReader *reader, TableRecord *record, uint16_t i, Span *content) {
    content->at = EndOf(record->headerAt, EntryOf(reader, record, i) >> 8);
    content->end = record->tableAt;
    if (i + 1 < record->count)
        content->end = EndOf(record->headerAt, EntryOf(reader, record, i + 1) >> 8);
    const uint32_t first = record->headerAt + 4 + kTableRecordFields;
    return content->at >= first && content->at <= content->end && content->end <= record->tableAt;
}

// Passes over a u16 count and that many bytes, inside end.
bool SkipCounted(StreamReader *reader, uint32_t end) {
    uint16_t count = 0;
    if (!Fits(reader, end, 2) || !ReaderGetWhole(reader, &count) || !Fits(reader, end, count))
        return false;
    ReaderSeek(reader, ReaderTell(reader) + count);
    return true;
}

// Copies count bytes from the reader to destination; false at the end of
// the stream.
bool CopyBytes(StreamReader *reader, uint8_t *destination, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) return false;
        destination[i] = static_cast<uint8_t>(byte);
    }
    return true;
}

// Notes the places of the items stored for one which id (a content of the
// items record).
void NoteStoredItems(StreamReader *reader, StyleSheetTable *table, Span entry) {
    ReaderSeek(reader, entry.at);
    if (!Fits(reader, entry.end, kItemEntryFields)) return;
    ReaderGetU16(reader);
    const uint16_t which = ReaderGetU16(reader);
    ReaderGetU16(reader);
    ReaderGetU16(reader);
    TableRecord items{};
    Span body{};
    if (!ReadTableRecord(reader, entry.end, kItemTag, &items, &body)) return;
    for (uint16_t i = 0; i < items.count && table->poolCount < kPoolItemsMax; ++i) {
        Span item{};
        if (!ContentOf(reader, &items, i, &item) || item.end - item.at < kStoredItemLead) continue;
        ReaderSeek(reader, item.at);
        PoolItemPlace &place = table->pool[table->poolCount++];
        place.which = which;
        place.surrogate = ReaderGetU16(reader);
        place.at = item.at + kStoredItemLead;
        place.length = item.end - place.at;
        // The bytes are copied now, while the reader is at them, so that the
        // styles naming the item need not go back for them.
        place.copiedAt = kNotCopied;
        ReaderSeek(reader, place.at);
        if (place.length <= kStyleItemLengthMax &&
            place.length <= kPoolCopyBytesMax - table->poolCopyBytes &&
            CopyBytes(reader, table->poolCopies + table->poolCopyBytes, place.length)) {
            place.copiedAt = table->poolCopyBytes;
            table->poolCopyBytes += place.length;
        }
    }
}

// The item pool's record: notes its items; false when its layout is not
// the one known.
bool ReadItemPool(StreamReader *reader, StyleSheetTable *table, Span pool) {
    ReaderSeek(reader, pool.at);
    if (!Fits(reader, pool.end, kItemPoolFixedBytes)) return false;
    ReaderSeek(reader, pool.at + kItemPoolFixedBytes);
    Span skipped{};
    if (!SkipCounted(reader, pool.end) || !ReadRecord(reader, pool.end, kPlainKind, &skipped))
        return false;
    ReaderSeek(reader, skipped.end);
    TableRecord entries{};
    Span body{};
    if (!ReadTableRecord(reader, pool.end, kItemsTag, &entries, &body)) return false;
    for (uint16_t i = 0; i < entries.count; ++i) {
        Span entry{};
        if (ContentOf(reader, &entries, i, &entry)) NoteStoredItems(reader, table, entry);
    }
    return true;
}

const PoolItemPlace *PlaceOf(const StyleSheetTable *table, uint16_t which, uint16_t surrogate) {
    for (uint16_t i = 0; i < table->poolCount; ++i)
        if (table->pool[i].which == which && table->pool[i].surrogate == surrogate)
            return &table->pool[i];
    return nullptr;
}

// Copies length bytes at position into the table as an item of style;
// false when there is no room (the reader is left where it was).
bool KeepItem(StreamReader *reader, StyleSheetTable *table, StyleRecord *style, uint16_t which,
              uint32_t position, uint32_t length) {
    const uint32_t back = ReaderTell(reader);
    bool kept = length <= kStyleItemLengthMax && table->itemCount < kStyleItemsMax &&
                length <= kStyleItemBytesMax - table->itemBytes;
    if (kept) {
        ReaderSeek(reader, position);
        kept = CopyBytes(reader, table->bytes + table->itemBytes, length);
    }
    ReaderSeek(reader, back);
    if (!kept) return false;
    StyleItem &item = table->items[table->itemCount++];
    item.which = which;
    item.length = static_cast<uint16_t>(length);
    item.at = table->itemBytes;
    table->itemBytes += length;
    ++style->itemCount;
    return true;
}

// The pool's item at place, kept as an item of style (see KeepItem).
bool KeepPoolItem(StreamReader *reader, StyleSheetTable *table, StyleRecord *style, uint16_t which,
                  const PoolItemPlace &place) {
    if (place.copiedAt == kNotCopied)
        return KeepItem(reader, table, style, which, place.at, place.length);
    if (place.length > kStyleItemLengthMax || table->itemCount >= kStyleItemsMax ||
        place.length > kStyleItemBytesMax - table->itemBytes)
        return false;
    std::memcpy(table->bytes + table->itemBytes, table->poolCopies + place.copiedAt, place.length);
    StyleItem &item = table->items[table->itemCount++];
    item.which = which;
    item.length = static_cast<uint16_t>(place.length);
    item.at = table->itemBytes;
    table->itemBytes += place.length;
    ++style->itemCount;
    return true;
}

// A u16 count and that many bytes, kept among the names; false when they
// do not fit in end or in the table.
bool KeepName(StreamReader *reader, StyleSheetTable *table, uint32_t end, uint32_t *at,
              uint16_t *length) {
    if (!Fits(reader, end, 2) || !ReaderGetWhole(reader, length) || !Fits(reader, end, *length) ||
        *length > kStyleNameBytesMax - table->nameBytes)
        return false;
    *at = table->nameBytes;
    if (!CopyBytes(reader, table->names + table->nameBytes, *length)) return false;
    table->nameBytes += *length;
    return true;
}

// The items of a style's set; false where the set cannot be read on.
bool ReadStyleItems(StreamReader *reader, StyleSheetTable *table, StyleRecord *style,
                    uint32_t end) {
    uint16_t count = 0;
    if (!Fits(reader, end, 2) || !ReaderGetWhole(reader, &count)) return false;
    style->firstItem = table->itemCount;
    style->itemsWhole = 1;
    for (uint16_t i = 0; i < count; ++i) {
        if (!Fits(reader, end, kSetItemFields)) return false;
        const uint16_t which = ReaderGetU16(reader);
        ReaderGetU16(reader);
        const uint16_t surrogate = ReaderGetU16(reader);
        if (surrogate == kHeldItem) {
            if (!Fits(reader, end, kHeldItemLead)) return false;
            ReaderGetU16(reader);
            const uint32_t length = ReaderGetU32(reader);
            if (!Fits(reader, end, length)) return false;
            const uint32_t at = ReaderTell(reader);
            if (!KeepItem(reader, table, style, which, at, length)) style->itemsWhole = 0;
            ReaderSeek(reader, at + length);
            continue;
        }
        const PoolItemPlace *place = PlaceOf(table, which, surrogate);
        if (place == nullptr || !KeepPoolItem(reader, table, style, which, *place))
            style->itemsWhole = 0;
    }
    return true;
}

// One style (a content of the styles record).
void ReadStyle(StreamReader *reader, StyleSheetTable *table, Span content) {
    if (table->count == kStylesMax) return;
    const uint32_t nameBytesBefore = table->nameBytes;
    const uint16_t itemsBefore = table->itemCount;
    const uint32_t itemBytesBefore = table->itemBytes;
    StyleRecord style{};
    style.parent = kNoStyle;
    style.poolId = 0xFFFF;
    style.outlineLevel = kNoOutlineLevel;
    ReaderSeek(reader, content.at);
    const uint32_t end = content.end;
    bool read = KeepName(reader, table, end, &style.nameAt, &style.nameLength) &&
                KeepName(reader, table, end, &style.parentNameAt, &style.parentNameLength) &&
                SkipCounted(reader, end) && Fits(reader, end, 4);
    if (read) {
        style.family = ReaderGetU16(reader);
        ReaderGetU16(reader);
        read = SkipCounted(reader, end) && Fits(reader, end, 4);
    }
    if (read) {
        ReaderGetU32(reader);
        read = ReadStyleItems(reader, table, &style, end);
    }
    if (!read) {
        // A style whose fields cannot be read is left out whole.
        table->nameBytes = nameBytesBefore;
        table->itemCount = itemsBefore;
        table->itemBytes = itemBytesBefore;
        return;
    }
    if (Fits(reader, end, kStyleDataLead)) {
        ReaderGetU16(reader);
        const uint32_t length = ReaderGetU32(reader);
        if (length >= kStyleDataKnown && Fits(reader, end, kStyleDataKnown)) {
            style.poolId = ReaderGetU16(reader);
            style.outlineLevel = static_cast<uint8_t>(ReaderGetByte(reader));
        }
    }
    table->styles[table->count++] = style;
}

bool SameName(const StyleSheetTable *table, const StyleRecord &style, const uint8_t *name,
              uint16_t length) {
    return style.nameLength == length &&
           (length == 0 || std::memcmp(table->names + style.nameAt, name, length) == 0);
}

void FindParents(StyleSheetTable *table) {
    for (uint16_t i = 0; i < table->count; ++i) {
        StyleRecord &style = table->styles[i];
        if (style.parentNameLength == 0) continue;
        const uint16_t parent = FindStyle(table, style.family, table->names + style.parentNameAt,
                                          style.parentNameLength);
        style.parent = parent == i ? kNoStyle : parent;
    }
}

}  // namespace

void ReadStyleSheets(StreamReader *reader, StyleSheetTable *table) {
    StyleSheetTableClear(table);
    ReaderSeek(reader, kLeadBytes);
    Span pool{};
    if (!ReadRecord(reader, UINT32_MAX, kItemPoolKind, &pool) || !ReadItemPool(reader, table, pool))
        return;
    ReaderSeek(reader, pool.end);
    Span stylePool{};
    Span skipped{};
    if (!ReadRecord(reader, UINT32_MAX, kStylePoolKind, &stylePool) ||
        !ReadRecord(reader, stylePool.end, kPlainKind, &skipped))
        return;
    ReaderSeek(reader, skipped.end);
    TableRecord styles{};
    Span body{};
    if (!ReadTableRecord(reader, stylePool.end, kStylesTag, &styles, &body)) return;
    for (uint16_t i = 0; i < styles.count; ++i) {
        Span content{};
        if (ContentOf(reader, &styles, i, &content)) ReadStyle(reader, table, content);
    }
    FindParents(table);
}

uint16_t FindStyle(const StyleSheetTable *table, uint16_t family, const uint8_t *name,
                   uint16_t length) {
    if (table == nullptr) return kNoStyle;
    for (uint16_t i = 0; i < table->count; ++i)
        if (table->styles[i].family == family && SameName(table, table->styles[i], name, length))
            return i;
    return kNoStyle;
}

StyleItemAnswer StyleItemOf(const StyleSheetTable *table, uint16_t style, uint16_t which) {
    StyleItemAnswer answer{nullptr, 0, 1};
    if (table == nullptr) return answer;
    for (int step = 0; step < kStylesMax && style < table->count; ++step) {
        const StyleRecord &record = table->styles[style];
        for (uint16_t i = 0; i < record.itemCount; ++i) {
            const StyleItem &item = table->items[record.firstItem + i];
            if (item.which != which) continue;
            answer.bytes = table->bytes + item.at;
            answer.length = item.length;
            return answer;
        }
        if (record.itemsWhole == 0) {
            answer.known = 0;
            return answer;
        }
        style = record.parent;
    }
    return answer;
}

}  // namespace sdw
