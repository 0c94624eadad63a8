// Reading the "VersionList" layout: a u16 that is not used, a u16 entry
// count, then the entries one after another. An entry is 45 + L1 + L2
// bytes: a counted text (u16 L1, L1 bytes), a second counted text (u16 L2,
// L2 bytes), 33 bytes not read (a stamp's name area), a packed date and a
// u32 that is not used. Texts are delivered whatever their bytes, 0
// included.
#include "properties/version_list.h"

#include "properties/property_tag.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr int32_t kUnreadEntryBytes = 33;

// The rest of an entry whose first length has been read whole.
void ReadEntry(const ProcContext *ctx, StreamReader *reader, uint16_t textLength) {
    DeliverStoredText(ctx, reader, VW_PROP_VERSION_TEXT, textLength);
    uint16_t commentLength;
    if (ReaderGetWhole(reader, &commentLength))
        DeliverStoredText(ctx, reader, VW_PROP_VERSION_COMMENT, commentLength);
    ReaderSkip(reader, kUnreadEntryBytes);
    DeliverStoredDate(ctx, reader, VW_PROP_VERSION_DATE);
    ReaderGetU32(reader);
}

}  // namespace

void ReadVersionList(const ProcContext *ctx, StreamReader *reader) {
    // Nothing here moves back, so once a byte request has met the end of
    // the stream every later one does too: a count cut short announces
    // nothing (the first length after it is cut short as well), and no
    // entry is begun unless its first length is whole.
    ReaderGetU16(reader);
    const uint16_t count = ReaderGetU16(reader);
    for (uint16_t entry = 0; entry < count; ++entry) {
        uint16_t textLength;
        if (!ReaderGetWhole(reader, &textLength)) return;
        ReadEntry(ctx, reader, textLength);
    }
}

}  // namespace sdw
