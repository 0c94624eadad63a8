// SPDX-License-Identifier: MIT
// Fuzz target: the style sheets' reader, on an "SfxStyleSheets" stream the
// input gives, and the look-ups over what it read. The table must stay
// consistent (every style's name, parent and items inside what was kept),
// every style must be found again by its family and name, and every
// look-up up the parents must end. Then a whole conversion under extended
// delivery of a body whose paragraphs name styles the corpus and the
// builder use, with the input's style sheets, must end, close every
// sub-stream once and leave no block allocated.
//
// Input: byte 0 flags (bit 0 short host reads of 1 to 8 bytes, from bits
// 4-6; bit 1 a host that wanders between reads; bit 2 no 64-bit slots; bit
// 3 the reader's buffer of 1 KiB instead of 2), then the stream.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "body/style_sheets.h"
#include "fuzz/breach.h"
#include "reader/stream_reader.h"
#include "sdwhostutil.h"
#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"
#include "tests/support/table_bodies.h"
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

// A paragraph in each of these styles (by the body's names), one with its
// own upright posture and a stretch of underline.
sdwtest::Bytes StyledBody() {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    const std::vector<std::pair<uint16_t, std::string_view>> names = {{0x0800, "Standard"},
                                                                      {0x0809, "Heading"},
                                                                      {0x080B, "Heading 2"},
                                                                      {0xFFFF, "Quiet"},
                                                                      {0xFFFF, "Ping"},
                                                                      {0xFFFF, "Pong"},
                                                                      {0xFFFF,
                                                                       "Tabellen \xDC"
                                                                       "berschrift"},
                                                                      {0x080B,
                                                                       "\xDC"
                                                                       "berschrift 2"}};
    sdwtest::AppendNamePool(b, names);
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    for (uint8_t i = 0; i < names.size(); ++i) {
        b.Begin('T').Raw({0x02, i, 0}).Run("styled text");
        if (i == 2) {
            b.Begin('S').Begin('A').ShortBlock({0x0A, 0x10, 0, 0}).U8(0).End().End();
            b.Begin('A').ShortBlock({0x0D, 0x10, 0, 0, 2, 0, 6, 0}).U8(1).End();
        }
        b.End();
    }
    b.End();
    b.EndRecord();
    return b.Build();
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

    static const sdwtest::Bytes body = StyledBody();
    auto storage =
        sdwtest::MakeStorage({{"StarWriterDocument", body},
                              {"SfxDocumentInfo", {}},
                              {"SwPageStyleSheets", {}},
                              {"SfxStyleSheets", sdwtest::Bytes(data + 1, data + size)}});
    storage->faultsByName["SfxStyleSheets"] = faults;
    sdwtest::ConversionOptions options;
    options.extendedDelivery = 1;
    options.maxReads = 1000;
    const sdwtest::Conversion run = sdwtest::Convert(*storage, options);
    Require(run.ended, "the conversion did not end");
    Require(storage->AllClosedOnce(), "a sub-stream not closed once");
    Require(sdwtest::OutstandingBlocks() == blocks, "a conversion left a block allocated");
    return 0;
}
