// Delivering a counted text run character by character.
#include "body/text_run.h"

#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kDropped = 255;
constexpr uint32_t kSpecialTab = 1;

// Bytes 9, 10 and 255 (and the rare 0 to 8) go the long way; one test
// sends every other byte straight to OutChar.
inline bool NeedsLook(uint16_t byte) { return static_cast<uint8_t>(byte + 1) <= kLineFeed + 1; }

void DeliverCharacter(const ProcContext *ctx, uint16_t byte) {
    if (!NeedsLook(byte)) {
        OutChar(ctx, byte);
        return;
    }
    switch (byte) {
        case kTab: OutSpecialChar(ctx, kSpecialTab); break;
        case kLineFeed: OutBreak(ctx, VW_BREAK_PARAGRAPH); break;  // answer not looked at
        case kDropped: break;
        default: OutChar(ctx, byte); break;
    }
}

// A run of bytes the buffer holds. The OutChar routine and the user values
// are looked up once for the run, so a plain byte costs one test and the
// call; a host that changes them from inside a routine is heard from the
// next run of bytes on.
void DeliverBufferedBytes(const ProcContext *ctx, const uint8_t *bytes, const uint8_t *end) {
    const VwOutCharRoutine outChar = OutCharRoutine(ctx);
    const VwUser user1 = ctx->user1;
    const VwUser user2 = ctx->user2;
    for (; bytes != end; ++bytes) {
        const uint8_t byte = *bytes;
        if (NeedsLook(byte)) {
            DeliverCharacter(ctx, byte);
        } else if (outChar != nullptr) {
            outChar(byte, user1, user2);
        }
    }
}

// The bytes come a buffer at a time: ReaderGetByte refills and meets the
// end, the rest of the buffer is taken at once, so the reader's state is not
// written back per character. The end marker is never a character: a
// document cut off inside a run delivers what it holds and no more.
void DeliverRunBytes(StreamReader *reader, const ProcContext *ctx, uint32_t count) {
    while (count > 0) {
        uint16_t first = ReaderGetByte(reader);
        if (first == kEndOfStream) return;
        DeliverCharacter(ctx, first);
        const uint8_t *bytes = nullptr;
        uint32_t taken = ReaderTakeBuffered(reader, count - 1, &bytes);
        DeliverBufferedBytes(ctx, bytes, bytes + taken);
        count -= 1 + taken;
    }
}

}  // namespace

uint16_t DeliverTextRun(StreamReader *reader, ProcContext *ctx, RunBreak closing) {
    uint16_t count;  // 0xFFFF when cut short
    if (ReaderGetWhole(reader, &count)) DeliverRunBytes(reader, ctx, count);
    if (count == 0 && closing == kBreakUnlessEmpty) return 0;
    return static_cast<uint16_t>(OutBreak(ctx, VW_BREAK_PARAGRAPH));
}

}  // namespace sdw
