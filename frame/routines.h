// SPDX-License-Identifier: MIT
// The output routine table of a procedure context and the typed calls the
// filter makes through it. Every call passes user1 and user2 last; the
// filter never tests a place for null, since VwLocalUp fills them all.
#ifndef SDWFILTER_FRAME_ROUTINES_H
#define SDWFILTER_FRAME_ROUTINES_H

#include <cstdint>

#include "frame/context.h"
#include "sdwfilter.h"

namespace sdw {

// The routine ids in table order; 0 marks the two places no id owns.
inline constexpr int16_t kRoutineOrder[kRoutinePlaces] = {
    1,   138, 139, 129, 131, 132, 2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,
    15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  135, 136, 27,  28,  29,  30,  113,
    109, 110, 111, 112, 31,  32,  33,  34,  35,  104, 36,  37,  38,  39,  40,  41,  42,  43,  44,
    45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
    64,  65,  66,  67,  68,  69,  122, 70,  71,  72,  73,  74,  75,  114, 76,  77,  78,  79,  80,
    81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,
    100, 101, 102, 103, 105, 106, 107, 108, 115, 116, 117, 118, 0,   0,   121, 123, 124, 125, 126,
    127, 128, 130, 133, 134, 137, 140, 143, 141, 142, 144, 145};

// The place of a routine id in the table, or -1 for an id without one
// (below 1, above 145, 119 and 120).
constexpr int RoutinePlace(int id) {
    if (id < VW_ROUTINE_ID_MIN || id > VW_ROUTINE_ID_MAX) return -1;
    for (int place = 0; place < kRoutinePlaces; ++place)
        if (kRoutineOrder[place] == id) return place;
    return -1;
}

template <typename Routine, int id>
inline Routine RoutineFor(const ProcContext *ctx) {
    constexpr int place = RoutinePlace(id);
    static_assert(place >= 0, "every routine the filter calls has a place");
    return reinterpret_cast<Routine>(ctx->routines[place]);
}

// True while the place of routine id holds SODummy. The default routine is
// then not called at all: it takes no arguments and gives no answer, so a
// call through the routine's own type would read an answer it never gave.
template <int id>
inline bool IsDefaultRoutine(const ProcContext *ctx) {
    constexpr int place = RoutinePlace(id);
    static_assert(place >= 0, "every routine the filter calls has a place");
    return ctx->routines[place] == SODummy;
}

// The OutChar routine in its place, or null while the place holds SODummy:
// for a caller that delivers many characters with one look at the table.
inline VwOutCharRoutine OutCharRoutine(const ProcContext *ctx) {
    if (IsDefaultRoutine<VW_OUT_CHAR>(ctx)) return nullptr;
    return RoutineFor<VwOutCharRoutine, VW_OUT_CHAR>(ctx);
}

// Puts SODummy in every place.
void InstallDefaultRoutines(ProcContext *ctx);

// The typed calls. Only the answer of OutBreak is looked at; the default
// routine's is 0.
inline void OutChar(const ProcContext *ctx, uint32_t code) {
    if (IsDefaultRoutine<VW_OUT_CHAR>(ctx)) return;
    RoutineFor<VwOutCharRoutine, VW_OUT_CHAR>(ctx)(code, ctx->user1, ctx->user2);
}
inline void OutSpecialChar(const ProcContext *ctx, uint32_t kind) {
    if (IsDefaultRoutine<VW_OUT_SPECIAL_CHAR>(ctx)) return;
    RoutineFor<VwOutSpecialCharRoutine, VW_OUT_SPECIAL_CHAR>(ctx)(kind, ctx->user1, ctx->user2);
}
inline int32_t OutBreak(const ProcContext *ctx, uint32_t kind) {
    if (IsDefaultRoutine<VW_OUT_BREAK>(ctx)) return 0;
    return RoutineFor<VwOutBreakRoutine, VW_OUT_BREAK>(ctx)(kind, 0, ctx->user1, ctx->user2);
}
inline void OutSectionInfo(const ProcContext *ctx) {
    if (IsDefaultRoutine<VW_OUT_SECTION_INFO>(ctx)) return;
    RoutineFor<VwOutSectionInfoRoutine, VW_OUT_SECTION_INFO>(ctx)(0, 0, 0, ctx->user1, ctx->user2);
}
inline void OutError(const ProcContext *ctx, uint32_t code) {
    if (IsDefaultRoutine<VW_OUT_ERROR>(ctx)) return;
    RoutineFor<VwOutErrorRoutine, VW_OUT_ERROR>(ctx)(code, ctx->user1, ctx->user2);
}
inline void OutTagBegin(const ProcContext *ctx, uint32_t kind, uint32_t tagId,
                        const VwTagInfo *info) {
    if (IsDefaultRoutine<VW_OUT_TAG_BEGIN>(ctx)) return;
    RoutineFor<VwOutTagBeginRoutine, VW_OUT_TAG_BEGIN>(ctx)(kind, tagId, info, ctx->user1,
                                                            ctx->user2);
}
inline void OutTagEnd(const ProcContext *ctx, uint32_t kind) {
    if (IsDefaultRoutine<VW_OUT_TAG_END>(ctx)) return;
    RoutineFor<VwOutTagEndRoutine, VW_OUT_TAG_END>(ctx)(kind, -1, ctx->user1, ctx->user2);
}
inline void OutEmbeddedTextOwner(const ProcContext *ctx, uint32_t tagId, uint32_t objectId) {
    if (IsDefaultRoutine<VW_OUT_EMBEDDED_TEXT_OWNER>(ctx)) return;
    RoutineFor<VwOutEmbeddedTextOwnerRoutine, VW_OUT_EMBEDDED_TEXT_OWNER>(ctx)(
        0, tagId, objectId, ctx->user1, ctx->user2);
}
inline void OutEmbeddedTextRef(const ProcContext *ctx, uint32_t kind, uint32_t tagId) {
    if (IsDefaultRoutine<VW_OUT_EMBEDDED_TEXT_REF>(ctx)) return;
    RoutineFor<VwOutEmbeddedTextRefRoutine, VW_OUT_EMBEDDED_TEXT_REF>(ctx)(kind, tagId, ctx->user1,
                                                                           ctx->user2);
}
inline void OutObjectInfo(const ProcContext *ctx, uint32_t kind, uint32_t objectId,
                          const VwObjectInfo *info) {
    if (IsDefaultRoutine<VW_OUT_OBJECT_INFO>(ctx)) return;
    RoutineFor<VwOutObjectInfoRoutine, VW_OUT_OBJECT_INFO>(ctx)(kind, objectId, info, ctx->user1,
                                                                ctx->user2);
}
inline void OutSectionSetting(const ProcContext *ctx, uint32_t selector,
                              const VwSectionSetting *setting) {
    if (IsDefaultRoutine<VW_OUT_SECTION_SETTING>(ctx)) return;
    RoutineFor<VwOutSectionSettingRoutine, VW_OUT_SECTION_SETTING>(ctx)(selector, setting, 0,
                                                                        ctx->user1, ctx->user2);
}

}  // namespace sdw

#endif
