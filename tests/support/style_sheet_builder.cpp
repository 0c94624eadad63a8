// SPDX-License-Identifier: MIT
#include "tests/support/style_sheet_builder.h"

#include <map>
#include <utility>

namespace sdwtest {

namespace {

// Lays out a style sheet stream: a short fixed start, a record holding a pool of item values, and
// a record holding the styles. The values are gathered from the styles before anything is written,
// so a style can name a value by its index in the pool. Lengths and table positions are first
// written as zero and overwritten once the bytes they describe are in place.
void U8(Bytes &b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void U16(Bytes &b, uint32_t v) {
    U8(b, v);
    U8(b, v >> 8);
}
void U32(Bytes &b, uint32_t v) {
    U16(b, v);
    U16(b, v >> 16);
}
void Put32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Counted(Bytes &b, const std::string &text) {
    U16(b, static_cast<uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

// A record of kind whose bytes write() appends.
template <typename Write>
void Record(Bytes &b, uint8_t kind, Write write) {
    // Kind in the low byte, length in the upper three. The length leaves out these 4 bytes, unlike
    // the one RecordBuilder writes: kind 1 with 6 bytes of content gives 01 06 00 00.
    const size_t header = b.size();
    U32(b, 0);
    write();
    Put32(b, header, kind | static_cast<uint32_t>(b.size() - header - 4) << 8);
}

// A record with a table: each content appended by one of writes.
template <typename Write>
void TableRecord(Bytes &b, uint8_t type, uint16_t tag, size_t count, Write writeContent) {
    const size_t header = b.size();
    U32(b, 0);
    U8(b, type);
    U8(b, 0);
    U16(b, tag);
    U16(b, static_cast<uint32_t>(count));
    const size_t tablePosition = b.size();
    U32(b, 0);
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < count; ++i) {
        // Counted from this record's header, so the first content is at 14: 4 header bytes, 6 of
        // type, zero, tag and count, and 4 for the table's position.
        offsets.push_back(static_cast<uint32_t>(b.size() - header));
        writeContent(i);
    }
    // The table follows the contents, since their sizes set its entries. Its position counts from
    // the start of the stream, while the entries count from the record's header.
    Put32(b, tablePosition, static_cast<uint32_t>(b.size()));
    // The offset sits above a zero low byte: 14 is stored as 0x0E00.
    for (uint32_t offset : offsets) U32(b, offset << 8);
    Put32(b, header, static_cast<uint32_t>(b.size() - header - 4) << 8);
}

}  // namespace

Bytes StyleSheetStream(const std::vector<BuiltStyle> &styles) {
    // The pool's items by which id, each once; a style names its surrogate.
    std::map<uint16_t, std::vector<Bytes>> pool;
    // Returns the index of equal bytes stored under the same which id, adding them if new: values
    // a, b, a give 0, 1, 0.
    auto surrogateOf = [&](const BuiltItem &item) {
        std::vector<Bytes> &stored = pool[item.which];
        for (size_t i = 0; i < stored.size(); ++i)
            if (stored[i] == item.bytes) return static_cast<uint16_t>(i);
        stored.push_back(item.bytes);
        return static_cast<uint16_t>(stored.size() - 1);
    };
    // This pass must finish before the pool is copied, or the written pool would lack values. Held
    // items are left out, as their bytes go into the style itself.
    for (const BuiltStyle &style : styles)
        for (const BuiltItem &item : style.items)
            if (!item.held) surrogateOf(item);
    // The map sorts the entries by which id; the copy lets the table writer reach them by index.
    std::vector<std::pair<uint16_t, std::vector<Bytes>>> entries(pool.begin(), pool.end());

    Bytes b = {0x11, 0x11, 0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    Record(b, 1, [&] {
        b.insert(b.end(), {0x10, 0x07, 0x00, 0x00, 0x04, 0x00});
        Counted(b, "SWG");
        Record(b, 0, [&] { b.insert(b.end(), 10, 0); });
        TableRecord(b, 8, 0x30, entries.size(), [&](size_t i) {
            U16(b, 0x2700u + entries[i].first);
            U16(b, entries[i].first);
            U16(b, 0);
            U16(b, static_cast<uint32_t>(entries[i].second.size()));
            TableRecord(b, 8, 0x40, entries[i].second.size(), [&](size_t j) {
                // The same index that a style writes for this value.
                U16(b, static_cast<uint32_t>(j));
                U16(b, 1);
                b.insert(b.end(), entries[i].second[j].begin(), entries[i].second[j].end());
            });
        });
    });
    Record(b, 3, [&] {
        Record(b, 0, [&] { b.insert(b.end(), {0x01, 0x32, 0x10, 0x00, 0x01, 0x00}); });
        TableRecord(b, 4, 0x20, styles.size(), [&](size_t i) {
            const BuiltStyle &style = styles[i];
            Counted(b, style.name);
            Counted(b, style.parent);
            Counted(b, style.name);
            U16(b, style.family);
            U16(b, 0x0001);
            Counted(b, "");
            U32(b, 0xFFFF);
            U16(b, static_cast<uint32_t>(style.items.size()));
            for (const BuiltItem &item : style.items) {
                U16(b, item.which);
                U16(b, 0x2700u + item.which);
                // A held item has 0xFFFF where others have their index, then its size and bytes.
                if (item.held) {
                    U16(b, 0xFFFF);
                    U16(b, 0);
                    U32(b, static_cast<uint32_t>(item.bytes.size()));
                    b.insert(b.end(), item.bytes.begin(), item.bytes.end());
                } else {
                    // The value is already in the pool, so this call only looks it up.
                    U16(b, surrogateOf(item));
                }
            }
            U16(b, 6);
            // Equals the bytes that follow: 2 of pool id, 1 of outline level and 3 zeros.
            U32(b, 6);
            U16(b, style.poolId);
            U8(b, style.outlineLevel);
            b.insert(b.end(), 3, 0);
        });
    });
    return b;
}

}  // namespace sdwtest
