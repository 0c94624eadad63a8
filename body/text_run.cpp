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

void DeliverCharacter(const ProcContext *ctx, uint16_t byte) {
    switch (byte) {
        case kTab: OutSpecialChar(ctx, kSpecialTab); break;
        case kLineFeed: OutBreak(ctx, VW_BREAK_PARAGRAPH); break;  // answer not looked at
        case kDropped: break;
        default: OutChar(ctx, byte); break;
    }
}

// The end marker is never a character: a document cut off inside a run
// delivers what it holds and no more.
void DeliverRunBytes(StreamReader *reader, const ProcContext *ctx, uint16_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) return;
        DeliverCharacter(ctx, byte);
    }
}

}  // namespace

uint16_t DeliverTextRun(StreamReader *reader, ProcContext *ctx, int force) {
    const uint32_t mark = ReaderEndsMet(reader);
    const uint16_t count = ReaderGetU16(reader);  // 0xFFFF when cut short
    if (!ReaderMetEndSince(reader, mark)) DeliverRunBytes(reader, ctx, count);
    if (count == 0 && force == 0) return 0;
    return static_cast<uint16_t>(OutBreak(ctx, VW_BREAK_PARAGRAPH));
}

}  // namespace sdw
