// SPDX-License-Identifier: MIT
// The entry table, procedure contexts, routine registration and VwGetInfo.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/context.h"
#include "frame/routines.h"
#include "sdwfilter.h"
#include "tests/support/recorder.h"
#include "tests/support/test_heap.h"

namespace {

using sdw::ContextOf;

// Turns a small number into a fake routine pointer that is non-null and easy to recognise. The
// results are stored and compared but must not be called, since no code lies behind them.
VwFunc Marker(uintptr_t n) { return reinterpret_cast<VwFunc>(n); }

// One version and the state expected of the slots above 17. The three flags are separate because
// the groups change at different versions: 19 fills slot 18 but leaves 19 to 22 alone, and 23
// clears those while 23 to 33 stay as they were until 30.
struct EntryTableCase {
    uint16_t version;
    bool slot18Filled;
    bool slots19to22Cleared;
    bool slots23to33Cleared;
};

class EntryTable : public ::testing::TestWithParam<EntryTableCase> {};

TEST_P(EntryTable, FillsExactlyTheSlotsOfItsVersion) {
    const EntryTableCase c = GetParam();
    VwFunc table[VW_ENTRY_TABLE_SLOTS];
    // Each slot starts with its own marker, slot 5 with 0x1005 for instance, so a slot left alone
    // can be told from one set to null and from one given a routine.
    for (int i = 0; i < VW_ENTRY_TABLE_SLOTS; ++i) table[i] = Marker(0x1000 + i);
    VwGetRtns(table, c.version);

    // The last two slots are cleared for every version tried, version 0 included, so a caller's
    // table must have room for 36 entries whatever version it passes.
    EXPECT_EQ(table[34], nullptr);
    EXPECT_EQ(table[35], nullptr);
    // Position in this list is the slot number, so the order matters: VwStreamOpen is slot 0,
    // VwStreamClose is 14, 15 and 16 are written as null, and 17 is SODummy.
    const VwFunc expected[] = {reinterpret_cast<VwFunc>(VwStreamOpen),
                               reinterpret_cast<VwFunc>(VwStreamSection),
                               reinterpret_cast<VwFunc>(VwStreamRead),
                               reinterpret_cast<VwFunc>(VwStreamTell),
                               reinterpret_cast<VwFunc>(VwStreamSeek),
                               reinterpret_cast<VwFunc>(VwGetInfo),
                               reinterpret_cast<VwFunc>(VwGetData),
                               reinterpret_cast<VwFunc>(VwSetData),
                               reinterpret_cast<VwFunc>(VwLocalUp),
                               reinterpret_cast<VwFunc>(VwLocalDown),
                               reinterpret_cast<VwFunc>(VwAllocProc),
                               reinterpret_cast<VwFunc>(VwFreeProc),
                               reinterpret_cast<VwFunc>(VwSetUser),
                               reinterpret_cast<VwFunc>(VwSetSoRtn),
                               reinterpret_cast<VwFunc>(VwStreamClose),
                               nullptr,
                               nullptr,
                               SODummy};
    for (int slot = 0; slot < 18; ++slot) {
        // Version 0 leaves slots 0 to 17 untouched, so their markers must survive; every other
        // version tried gets the full list.
        VwFunc want = c.version == 0 ? Marker(0x1000 + slot) : expected[slot];
        EXPECT_EQ(table[slot], want) << "slot " << slot;
    }
    EXPECT_EQ(table[18],
              c.slot18Filled ? reinterpret_cast<VwFunc>(VwDoSpecial) : Marker(0x1000 + 18));
    for (int slot = 19; slot <= 22; ++slot)
        EXPECT_EQ(table[slot], c.slots19to22Cleared ? nullptr : Marker(0x1000 + slot)) << slot;
    for (int slot = 23; slot <= 33; ++slot)
        EXPECT_EQ(table[slot], c.slots23to33Cleared ? nullptr : Marker(0x1000 + slot)) << slot;
}

// The pairs 18 and 19, and 29 and 30, stand on either side of a change, so a threshold off by one
// fails here. 0xFFFF is the largest version the type can hold and must act like 30.
INSTANTIATE_TEST_SUITE_P(Versions, EntryTable,
                         ::testing::Values(EntryTableCase{0, false, false, false},
                                           EntryTableCase{1, false, false, false},
                                           EntryTableCase{18, false, false, false},
                                           EntryTableCase{19, true, false, false},
                                           EntryTableCase{23, true, true, false},
                                           EntryTableCase{29, true, true, false},
                                           EntryTableCase{30, true, true, true},
                                           EntryTableCase{0xFFFF, true, true, true}));

TEST(ProcContext, FreshContextIsZeroButItsSelf) {
    VwProc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    sdw::ProcContext *ctx = ContextOf(proc);
    EXPECT_EQ(ctx->self, ctx);
    // The check works on a copy because self has to be nulled for the byte scan, while VwFreeProc
    // needs the live context's self intact to release it. Scanning raw bytes covers every field,
    // without naming any.
    sdw::ProcContext copy;
    std::memcpy(&copy, ctx, sizeof copy);
    copy.self = nullptr;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&copy);
    for (size_t i = 0; i < sizeof copy; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    VwFreeProc(proc);
}

TEST(ProcContext, AllocationFailureGivesNullAndFreeingReturnsTheBlock) {
    std::ptrdiff_t before = sdwtest::OutstandingBlocks();
    // The next allocation fails and later ones succeed, as the second VwAllocProc below shows. The
    // block count must not move after the failure, and a successful call accounts for exactly one
    // block.
    sdwtest::FailAllocation(1);
    EXPECT_EQ(VwAllocProc(), nullptr);
    EXPECT_EQ(sdwtest::OutstandingBlocks(), before);
    VwProc *proc = VwAllocProc();
    EXPECT_EQ(sdwtest::OutstandingBlocks(), before + 1);
    VwFreeProc(proc);
    EXPECT_EQ(sdwtest::OutstandingBlocks(), before);
}

TEST(ProcContext, FreeWithoutSelfDoesNothing) {
    VwProc *proc = VwAllocProc();
    sdw::ProcContext *ctx = ContextOf(proc);
    // self decides whether VwFreeProc releases the context. With it null the call leaves the block
    // allocated, so the pointer stays valid and self can be put back for the real release at the
    // end.
    ctx->self = nullptr;
    std::ptrdiff_t before = sdwtest::OutstandingBlocks();
    VwFreeProc(proc);
    EXPECT_EQ(sdwtest::OutstandingBlocks(), before);
    ctx->self = ctx;
    VwFreeProc(proc);
}

TEST(ProcContext, LocalUpAndDownPassTheValueThrough) {
    VwProc *proc = VwAllocProc();
    uint32_t out = 0;
    VwLocalUp(0xCAFEF00D, &out, proc);
    EXPECT_EQ(out, 0xCAFEF00Du);
    VwLocalDown(0x12345678, &out);
    EXPECT_EQ(out, 0x12345678u);
    VwFreeProc(proc);
}

TEST(SaveBlock, RoundTripRestoresTheThreeFieldsAndNothingElse) {
    VwProc *proc = VwAllocProc();
    sdw::ProcContext *ctx = ContextOf(proc);
    ctx->area.save = {100, 7, 9};
    unsigned char block[VW_SAVE_BLOCK_SIZE];
    VwGetData(block, proc);
    // The saved block is the three values as 32-bit integers in host byte order: savedPosition,
    // nextObjectId, nextTagId. The comparison reads sizeof block bytes from both sides, so the
    // block may not be larger than this 12-byte array.
    const uint32_t expected[3] = {100, 7, 9};
    EXPECT_EQ(std::memcmp(block, expected, sizeof block), 0);

    // The saved fields get different values so that the restore is visible, and two other fields
    // of the area get nonzero values so that a restore writing beyond the three would show.
    ctx->area.save = {1, 2, 3};
    ctx->area.spanOpen = 1;
    ctx->area.endWatch1Start = 44;
    VwSetData(block, proc);
    EXPECT_EQ(ctx->area.save.savedPosition, 100u);
    EXPECT_EQ(ctx->area.save.nextObjectId, 7u);
    EXPECT_EQ(ctx->area.save.nextTagId, 9u);
    EXPECT_EQ(ctx->area.spanOpen, 1);
    EXPECT_EQ(ctx->area.endWatch1Start, 44u);
    VwFreeProc(proc);
}

// One numeric information code, the number of bytes its answer takes and the answer itself. The
// width may not exceed 4, because the answer is copied into a 32-bit value.
struct InfoCase {
    uint16_t code;
    int width;  // bytes written
    uint32_t value;
};

class FilterInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(FilterInfo, WritesItsAnswerAndNothingMore) {
    const InfoCase c = GetParam();
    unsigned char out[32];
    std::memset(out, 0xAA, sizeof out);
    ASSERT_EQ(VwGetInfo(out, c.code), 1u);
    // Starting from zero lets a 2-byte answer be compared as a 32-bit number on a little-endian
    // machine: 400 arrives as bytes 0x90 0x01, and the upper two bytes stay zero.
    uint32_t value = 0;
    std::memcpy(&value, out, c.width);
    EXPECT_EQ(value, c.value);
    for (int i = c.width; i < 32; ++i) EXPECT_EQ(out[i], 0xAA) << "byte " << i;
}

// Codes 8 and 9 are left out because they answer with text and have their own test. An answer of
// 0, as for code 3, still returns 1, which sets it apart from an unknown code.
INSTANTIATE_TEST_SUITE_P(
    Codes, FilterInfo,
    ::testing::Values(InfoCase{1, 2, 12}, InfoCase{2, 2, sizeof(sdw::FilterArea)},
                      InfoCase{3, 2, 0}, InfoCase{4, 2, 400}, InfoCase{5, 2, 440},
                      InfoCase{6, 2, 1}, InfoCase{7, 2, 1165}, InfoCase{10, 2, 0},
                      InfoCase{11, 2, 0}, InfoCase{12, 4, 0x12345678}, InfoCase{13, 4, 0}));

TEST(FilterInfo, AreaSizeIsTheLaidOutSizeOfTheFiltersFields) {
    uint16_t size = 0;
    VwGetInfo(&size, 2);
    // endWatch2Length must be the last field with no padding after it, so its offset plus four
    // bytes equals the whole size. Adding a field behind it breaks this check.
    EXPECT_EQ(size, offsetof(sdw::FilterArea, endWatch2Length) + sizeof(uint32_t));
    EXPECT_EQ(size, sizeof(sdw::FilterArea));
    if (sizeof(void *) == 4) EXPECT_EQ(size, 44);
}

TEST(FilterInfo, UnknownCodesWriteNothing) {
    // 0 and 14 lie just outside the known range of 1 to 13. An unknown code returns 0 and leaves
    // the caller's buffer as it was, so the return value is the only sign of failure.
    for (uint16_t code : {0, 14, 100, 0xFFFF}) {
        unsigned char out[16];
        std::memset(out, 0xAA, sizeof out);
        EXPECT_EQ(VwGetInfo(out, code), 0u);
        for (unsigned char b : out) EXPECT_EQ(b, 0xAA);
    }
}

TEST(FilterInfo, BuildDateAndTimeHaveTheirForms) {
    char date[16], time[16];
    // The filler shows where writing stops. The date takes 11 characters and a terminator, so
    // index 12 must still be 'x'; the time takes 8 and a terminator, so index 9 must be.
    std::memset(date, 'x', sizeof date);
    std::memset(time, 'x', sizeof time);
    ASSERT_EQ(VwGetInfo(date, 8), 1u);
    ASSERT_EQ(VwGetInfo(time, 9), 1u);
    EXPECT_EQ(date[11], '\0');
    EXPECT_EQ(date[12], 'x');
    EXPECT_EQ(time[8], '\0');
    EXPECT_EQ(time[9], 'x');
    EXPECT_EQ(std::strlen(date), 11u);
    EXPECT_TRUE(std::strstr("JanFebMarAprMayJunJulAugSepOctNovDec", std::string(date, 3).c_str()));
    EXPECT_EQ(date[6], ' ');
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
}

TEST(Entry, DoSpecialAnswersZero) { EXPECT_EQ(VwDoSpecial(), 0); }

// Routine registration.

VwFunc Place(VwProc *proc, int id) { return ContextOf(proc)->routines[sdw::RoutinePlace(id)]; }

TEST(RoutineTable, EveryIdButTwoHasItsOwnPlace) {
    bool used[sdw::kRoutinePlaces] = {};
    for (int id = 1; id <= 145; ++id) {
        int place = sdw::RoutinePlace(id);
        // These two ids lie inside the range but have no place. They must be skipped before the
        // lookup below, where -1 would index outside the array.
        if (id == 119 || id == 120) {
            EXPECT_EQ(place, -1);
            continue;
        }
        // This has to be an assertion that stops the test, since a negative place would be used as
        // an index on the next line. Together the checks prove that the other 143 ids never share
        // a place.
        ASSERT_GE(place, 0) << id;
        EXPECT_FALSE(used[place]) << id;
        used[place] = true;
    }
    EXPECT_EQ(sdw::RoutinePlace(0), -1);
    EXPECT_EQ(sdw::RoutinePlace(146), -1);
}

// A new context holds null routines because it starts zeroed; VwLocalUp is what puts SODummy in
// every place. It therefore has to run before anything is called through the table.
TEST(RoutineTable, NullAfterAllocDummyAfterLocalUp) {
    VwProc *proc = VwAllocProc();
    for (int id = 1; id <= 145; ++id)
        if (sdw::RoutinePlace(id) >= 0) EXPECT_EQ(Place(proc, id), nullptr) << id;
    uint32_t out;
    VwLocalUp(0, &out, proc);
    for (int id = 1; id <= 145; ++id)
        if (sdw::RoutinePlace(id) >= 0) EXPECT_EQ(Place(proc, id), SODummy) << id;
    VwFreeProc(proc);
}

TEST(RoutineTable, RegistrationStoresByIdAndNullRestoresTheDefault) {
    VwProc *proc = VwAllocProc();
    uint32_t out;
    VwLocalUp(0, &out, proc);
    VwSetSoRtn(1, Marker(0x1111), proc);
    VwSetSoRtn(145, Marker(0x2222), proc);
    EXPECT_EQ(Place(proc, 1), Marker(0x1111));
    EXPECT_EQ(Place(proc, 145), Marker(0x2222));
    // Registering null does not store null but puts SODummy back, so the place stays callable.
    VwSetSoRtn(1, nullptr, proc);
    EXPECT_EQ(Place(proc, 1), SODummy);
    VwSetSoRtn(145, Marker(0x3333), proc);
    // A second VwLocalUp drops earlier registrations, so routines have to be registered after it,
    // not before.
    VwLocalUp(0, &out, proc);
    EXPECT_EQ(Place(proc, 145), SODummy);
    VwFreeProc(proc);
}

TEST(RoutineTable, UnknownIdsChangeNoPlace) {
    VwProc *proc = VwAllocProc();
    uint32_t out;
    VwLocalUp(0, &out, proc);
    sdw::ProcContext before;
    std::memcpy(&before, ContextOf(proc), sizeof before);
    // The list covers the ids next to the range, the two gaps inside it and both ends of int16_t.
    // Comparing the whole context, not just the table, also catches a write through a bad index
    // elsewhere in it.
    for (int16_t id : {0, -1, 146, 119, 120, -32768, 32767}) VwSetSoRtn(id, Marker(0x4444), proc);
    EXPECT_EQ(std::memcmp(&before, ContextOf(proc), sizeof before), 0);
    VwFreeProc(proc);
}

TEST(RoutineTable, EveryCallCarriesBothUserValuesLast) {
    VwProc *proc = VwAllocProc();
    sdwtest::Recorder recorder;
    recorder.Attach(proc);
    const sdw::ProcContext *ctx = ContextOf(proc);
    // Several of these helpers add arguments the caller does not give, and the recorded lines pin
    // them: OutBreak with 1 arrives as 1 0, OutSectionInfo as three zeros, OutTagEnd with a
    // trailing -1 and OutEmbeddedTextOwner with a leading 0.
    sdw::OutChar(ctx, 65);
    sdw::OutSpecialChar(ctx, 1);
    sdw::OutBreak(ctx, 1);
    sdw::OutSectionInfo(ctx);
    sdw::OutError(ctx, 9);
    VwTagInfo info{6};
    sdw::OutTagBegin(ctx, VW_TAG_PROPERTY, 6, &info);
    sdw::OutTagEnd(ctx, VW_TAG_PROPERTY);
    sdw::OutEmbeddedTextOwner(ctx, 3, 4);
    sdw::OutEmbeddedTextRef(ctx, 2, 5);
    VwObjectInfo object{};
    object.field[0] = 8;
    sdw::OutObjectInfo(ctx, 14, 0, &object);
    VwSectionSetting setting{};
    // Two separate fields are set, one of them negative, so the recorded list 0,0,0,0,1,0,0,-1,0
    // shows both that positions are kept and that the sign survives.
    setting.field[4] = 1;
    setting.field[7] = -1;
    sdw::OutSectionSetting(ctx, 1, &setting);
    EXPECT_EQ(recorder.Lines(),
              (std::vector<std::string>{
                  "OutChar 65", "OutSpecialChar 1", "OutBreak 1 0", "OutSectionInfo 0 0 0",
                  "OutError 9", "OutTagBegin 0xA0010004 6 6", "OutTagEnd 0xA0010004 -1",
                  "OutEmbeddedTextOwner 0 3 4", "OutEmbeddedTextRef 2 5",
                  "OutObjectInfo 14 0 8,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                  "OutSectionSetting 1 0,0,0,0,1,0,0,-1,0 0"}));
    EXPECT_TRUE(recorder.UserValuesIntact());
    VwFreeProc(proc);
}

// Nothing is compared here; the test passes if the calls return. SODummy stands in for routines
// with different argument lists, so it is called with a plain number, with a structure pointer and
// with a break type.
TEST(RoutineTable, DefaultRoutineTakesAnyCall) {
    VwProc *proc = VwAllocProc();
    uint32_t out;
    VwLocalUp(0, &out, proc);
    const sdw::ProcContext *ctx = ContextOf(proc);
    sdw::OutChar(ctx, 65);
    VwSectionSetting setting{};
    sdw::OutSectionSetting(ctx, 1, &setting);
    sdw::OutBreak(ctx, 2);
    VwFreeProc(proc);
}

}  // namespace
