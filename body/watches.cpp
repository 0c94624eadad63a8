// SPDX-License-Identifier: MIT
// Arming, catching and firing the two watches.
#include "body/watches.h"

#include "body/record_tags.h"
#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

// Equality only: a reader that passes the end without standing on it leaves
// the watch armed.
bool StandsAtEnd(const StreamReader *reader, uint8_t armed, uint32_t start, uint32_t length) {
    return armed != 0 && length != 0 && ReaderTell(reader) - length == start;
}

// The trailer's u16 fields, then the flags byte that the reference looked
// at when it began.
void SkipReferenceTrailer(StreamReader *reader, const ProcContext *ctx) {
    const FamilyRules &rules = RulesOf(ctx->family);
    for (uint8_t i = 0; i < rules.referenceTrailerU16s; ++i) ReaderGetU16(reader);
    if (rules.referenceFlags) ReaderGetByte(reader);
}

}  // namespace

void ArmRegionWatch(ProcContext *ctx) {
    ctx->area.endWatch1 = 1;
    ctx->area.endWatch1Start = 0;
    ctx->area.endWatch1Length = 0;
}

void ArmReferenceWatch(ProcContext *ctx) {
    ctx->area.endWatch2 = 1;
    ctx->area.endWatch2Start = 0;
    ctx->area.endWatch2Length = 0;
}

void CatchContentRecord(ProcContext *ctx, uint32_t bodyStart, uint32_t bodyLength) {
    FilterArea &area = ctx->area;
    if (area.endWatch1 != 0 && area.endWatch1Length == 0) {
        area.endWatch1Start = bodyStart;
        area.endWatch1Length = bodyLength;
    }
    if (area.endWatch2 != 0 && area.endWatch2Length == 0) {
        area.endWatch2Start = bodyStart;
        area.endWatch2Length = bodyLength;
    }
}

void RunWatchChecks(StreamReader *reader, ProcContext *ctx) {
    FilterArea &area = ctx->area;
    if (StandsAtEnd(reader, area.endWatch1, area.endWatch1Start, area.endWatch1Length)) {
        // Region trailer: a counted byte string.
        ReaderSkipCountedBytes(reader);
        area.endWatch1 = 0;
    }
    if (StandsAtEnd(reader, area.endWatch2, area.endWatch2Start, area.endWatch2Length)) {
        SkipReferenceTrailer(reader, ctx);
        OutTagEnd(ctx, kEmbeddedTextTag);
        area.endWatch2 = 0;
    }
}

}  // namespace sdw
