// SPDX-License-Identifier: MIT
// What extended delivery keeps of the document's style sheets (the
// "SfxStyleSheets" stream, read by body/style_sheets): one record per style
// with its name, family, parent, StarOffice pool id and outline level, and
// the items of its own attribute set, each as the item's stored bytes.
// A heap block of its own, made only under extended delivery when the
// document has the stream.
#ifndef SDWFILTER_FRAME_STYLE_SHEET_TABLE_H
#define SDWFILTER_FRAME_STYLE_SHEET_TABLE_H

#include <cstdint>

namespace sdw {

// Room, per document. Documents StarOffice wrote hold at most a few hundred
// styles of a few items each; a style that finds no room for its items is
// kept without them and marked so (itemsWhole 0).
constexpr int kStylesMax = 512;
constexpr int kStyleItemsMax = 4096;
constexpr uint32_t kStyleNameBytesMax = 16384;
constexpr uint32_t kStyleItemBytesMax = 32768;
constexpr int kPoolItemsMax = 4096;
// The pool's items' bytes copied while the pool is read; an item past this
// is read again from the stream for each style naming it.
constexpr uint32_t kPoolCopyBytesMax = 32768;
constexpr uint32_t kNotCopied = 0xFFFFFFFF;
// An item longer than this is not kept (its style's itemsWhole is 0).
constexpr uint16_t kStyleItemLengthMax = 512;

constexpr uint16_t kNoStyle = 0xFFFF;
constexpr int kStyleEmphasisKinds = 4;

// A style's family, as the stream gives it.
constexpr uint16_t kStyleFamilyCharacter = 1;
constexpr uint16_t kStyleFamilyParagraph = 2;
constexpr uint16_t kStyleFamilyFrame = 4;

// Outline level of a style that gives none.
constexpr uint8_t kNoOutlineLevel = 0xC9;

// One item of a style's set: the item's which id (the same numbering as the
// body's attribute ids less 0x1000 plus 1 for the character attributes:
// 0x0B posture, 0x0E underline, 0x0F weight) and its stored bytes.
struct StyleItem {
    uint16_t which;
    uint16_t length;  // bytes at bytes[at]
    uint32_t at;
};

// One style. Its name is names[nameAt], nameLength bytes, untranslated.
struct StyleRecord {
    uint32_t nameAt;
    uint16_t nameLength;
    uint16_t family;       // kStyleFamily*
    uint16_t parent;       // index of the parent style; kNoStyle: none or not found
    uint16_t poolId;       // which of StarOffice's own styles (0x0800 the default,
                           // 0x080A to 0x0813 the headings); 0xFFFF: the document's own
    uint8_t outlineLevel;  // 0 for "Heading 1", ...; kNoOutlineLevel: none
    uint8_t itemsWhole;    // 1: every item of the set is kept
    uint16_t itemCount;
    uint16_t firstItem;     // items[firstItem] to items[firstItem + itemCount - 1]
    uint32_t parentNameAt;  // the parent's name, kept to find it once all are read
    uint16_t parentNameLength;
    // What the style with its parents says of each emphasis kind, worked out
    // by body/emphasis when a paragraph first needs it (0: not yet).
    uint8_t emphasis[kStyleEmphasisKinds];
};

// An item of the stream's item pool while it is read: which pool entry a
// style's set refers to by which id and surrogate, and where its bytes are.
struct PoolItemPlace {
    uint16_t which;
    uint16_t surrogate;
    uint32_t at;  // stream position
    uint32_t length;
    uint32_t copiedAt;  // its bytes at poolCopies[copiedAt]; kNotCopied: not copied
};

struct StyleSheetTable {
    uint16_t count;
    uint16_t itemCount;
    uint16_t poolCount;
    uint32_t poolCopyBytes;
    uint32_t nameBytes;
    uint32_t itemBytes;
    StyleRecord styles[kStylesMax];
    StyleItem items[kStyleItemsMax];
    PoolItemPlace pool[kPoolItemsMax];
    uint8_t names[kStyleNameBytesMax];
    uint8_t bytes[kStyleItemBytesMax];
    uint8_t poolCopies[kPoolCopyBytesMax];
    StyleSheetTable *self;  // the heap block StyleSheetTableRelease returns
};

// An empty table (its counts 0) from the platform heap; null when there is
// no memory.
StyleSheetTable *StyleSheetTableCreate();

// Empties the table: only the counts are set to 0, since nothing past them
// is read before it is written.
void StyleSheetTableClear(StyleSheetTable *table);

// Returns the table's block; null is ignored.
void StyleSheetTableRelease(StyleSheetTable *table);

}  // namespace sdw

#endif
