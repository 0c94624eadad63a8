// SPDX-License-Identifier: MIT
// Reading the "VersionList" layout: a u16 that is not used, a u16 entry
// count, then the entries one after another. An entry is 45 + L1 + L2
// bytes: a counted text (u16 L1, L1 bytes), a second counted text (u16 L2,
// L2 bytes), then a stamp: a padded name of 31 bytes (who saved the
// version), a packed date and a packed time. Only extended delivery reads
// the name and the time. Texts are delivered whatever their bytes, 0
// included.
#include "properties/version_list.h"

#include "properties/property_tag.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr int32_t kUnreadEntryBytes = 33;

constexpr uint32_t kLengthBytes = 2;
constexpr uint32_t kStampNameArea = 31;

// Extended delivery: the entry's stamp (whose date went out as the version
// date) once more, its name as who saved the version and its date and time
// as one date-time. The reader is left where it was.
void DeliverEntryStamp(const ProcContext *ctx, StreamReader *reader, uint32_t stampAt) {
    const uint32_t back = ReaderTell(reader);
    ReaderSeek(reader, stampAt);
    uint16_t nameLength;
    if (ReaderGetWhole(reader, &nameLength))
        DeliverStoredText(ctx, reader, VW_PROP_VERSION_AUTHOR, nameLength);
    ReaderSeek(reader, stampAt + kLengthBytes + kStampNameArea);
    DeliverStoredStamp(ctx, reader, VW_PROP_VERSION_STAMP);
    ReaderSeek(reader, back);
}

// The rest of an entry whose first length has been read whole.
void ReadEntry(const ProcContext *ctx, StreamReader *reader, uint16_t textLength) {
    DeliverStoredText(ctx, reader, VW_PROP_VERSION_TEXT, textLength);
    uint16_t commentLength;
    if (ReaderGetWhole(reader, &commentLength))
        DeliverStoredText(ctx, reader, VW_PROP_VERSION_COMMENT, commentLength);
    const uint32_t stampAt = ReaderTell(reader);
    ReaderSkip(reader, kUnreadEntryBytes);
    DeliverStoredDate(ctx, reader, VW_PROP_VERSION_DATE);
    ReaderGetU32(reader);
    if (ctx->extended.on != 0) DeliverEntryStamp(ctx, reader, stampAt);
}

}  // namespace

void ReadVersionList(const ProcContext *ctx, StreamReader *reader) {
    // Nothing here moves back (the look at an entry's stamp under extended
    // delivery comes back to where it was), so once a byte request has met
    // the end of the stream every later one does too: a count cut short announces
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
