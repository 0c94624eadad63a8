// SPDX-License-Identifier: MIT
// Fuzz target: the style sheets' reader alone, on an "SfxStyleSheets"
// stream the input gives, and the look-ups over what it read. The table
// must stay consistent (every style's name, parent and items inside what
// was kept), every style must be found again by its family and name, and
// every look-up up the parents must end.
//
// Input: byte 0 flags (bit 0 short host reads of 1 to 8 bytes, from bits
// 4-6; bit 1 a host that wanders between reads; bit 2 no 64-bit slots; bit
// 3 the reader's buffer of 1 KiB instead of 2), then the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "body/style_sheets.h"
#include "fuzz/breach.h"
#include "reader/stream_reader.h"
#include "sdwhostutil.h"
#include "tests/support/memory_stream.h"
#include "tests/support/test_heap.h"

namespace {

using sdwfuzz::Require;

void CheckTable(const sdw::StyleSheetTable &t) {
    Require(t.count <= sdw::kStylesMax, "more styles than room");
    Require(t.itemCount <= sdw::kStyleItemsMax, "more items than room");
    Require(t.itemBytes <= sdw::kStyleItemBytesMax, "more item bytes than room");
    Require(t.nameBytes <= sdw::kStyleNameBytesMax, "more name bytes than room");
    for (uint16_t i = 0; i < t.count; ++i) {
        const sdw::StyleRecord &s = t.styles[i];
        Require(s.parent == sdw::kNoStyle || (s.parent < t.count && s.parent != i),
                "a parent outside the styles");
        Require(s.nameAt + s.nameLength <= t.nameBytes, "a name outside the names kept");
        Require(static_cast<uint32_t>(s.firstItem) + s.itemCount <= t.itemCount,
                "items outside those kept");
        for (uint16_t k = 0; k < s.itemCount; ++k) {
            const sdw::StyleItem &item = t.items[s.firstItem + k];
            Require(item.at + item.length <= t.itemBytes, "an item outside the bytes kept");
        }
        const uint16_t found = sdw::FindStyle(&t, s.family, t.names + s.nameAt, s.nameLength);
        Require(found != sdw::kNoStyle && found <= i, "a style not found by its name");
        for (uint16_t which = 0; which < 0x80; ++which) {
            const sdw::StyleItemAnswer answer = sdw::StyleItemOf(&t, i, which);
            Require(
                answer.bytes == nullptr || (answer.bytes >= t.bytes &&
                                            answer.bytes + answer.length <= t.bytes + t.itemBytes),
                "an answer outside the bytes kept");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    sdwtest::StreamFaults faults;
    if (flags & 1) faults.maxPerRead = 1u + ((flags >> 4) & 7u);
    faults.wanderAfterRead = (flags & 2) != 0;
    faults.no64BitSlots = (flags & 4) != 0;
    const uint32_t kib = (flags & 8) != 0 ? 1 : 2;
    UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, &kib, sizeof kib);
    auto stream = sdwtest::MakeStream(sdwtest::Bytes(data + 1, data + size), faults);
    const std::ptrdiff_t blocks = sdwtest::OutstandingBlocks();
    sdw::StreamReader *reader = sdw::ReaderCreate(&stream->slots);
    sdw::StyleSheetTable *table = sdw::StyleSheetTableCreate();
    if (reader != nullptr && table != nullptr) {
        sdw::ReadStyleSheets(reader, table);
        CheckTable(*table);
    }
    sdw::StyleSheetTableRelease(table);
    if (reader != nullptr) sdw::ReaderRelease(reader);
    Require(sdwtest::OutstandingBlocks() == blocks, "a block left allocated");
    return 0;
}
