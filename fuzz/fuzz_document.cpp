// Fuzz target: one whole conversion over an in-memory storage whose four
// streams, host behaviour and reader buffer size all come from the input.
//
// Input: a control byte, then up to four streams, each a 16-bit
// little-endian length and that many bytes, in the order body, page styles,
// document information, version list. A length of 0xFFFF leaves that stream
// out of the storage. Control bits: 0-1 the reader buffer (1, 2, 4 or 8
// KiB), 2 short host reads, 3 a host that wanders between reads, 4 no 64-bit
// slots, 5 record a point after the first read and come back to it once.
// Whether the host stops after a paragraph comes from the bytes after the
// streams, one bit per break, so the same input always takes the same path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sdwfilter.h"
#include "sdwhostutil.h"
#include "tests/support/memory_stream.h"

namespace {

const char *const kStreamNames[] = {"StarWriterDocument", "SwPageStyleSheets", "SfxDocumentInfo",
                                    "VersionList"};

struct Input {
    const uint8_t *data;
    size_t size;
    size_t at;
    int Byte() { return at < size ? data[at++] : -1; }
};

struct HostState {
    const uint8_t *answers;
    size_t answerCount;
    size_t nextAnswer;
    bool ended;
    uint64_t events;
};

HostState *StateOf(VwUser user) { return reinterpret_cast<HostState *>(user); }

int32_t OnChar(uint32_t, VwUser user, VwUser) {
    ++StateOf(user)->events;
    return 0;
}

int32_t OnBreak(uint32_t kind, uint32_t, VwUser user, VwUser) {
    HostState *state = StateOf(user);
    ++state->events;
    if (kind == VW_BREAK_DOCUMENT) {
        state->ended = true;
        return 0;
    }
    if (state->answerCount == 0) return 0;
    size_t bit = state->nextAnswer++ % (state->answerCount * 8);
    return (state->answers[bit / 8] >> (bit % 8)) & 1;
}

int32_t OnAny(VwUser user) {
    ++StateOf(user)->events;
    return 0;
}
int32_t OnTagBegin(uint32_t, uint32_t, const VwTagInfo *, VwUser user, VwUser) { return OnAny(user); }
int32_t OnTagEnd(uint32_t, int32_t, VwUser user, VwUser) { return OnAny(user); }
int32_t OnObjectInfo(uint32_t, uint32_t, const VwObjectInfo *info, VwUser user, VwUser) {
    volatile int32_t first = info->field[0];  // the record must be readable
    (void)first;
    return OnAny(user);
}
int32_t OnSectionSetting(uint32_t, const VwSectionSetting *setting, uint32_t, VwUser user,
                         VwUser) {
    volatile int32_t fifth = setting->field[4];
    (void)fifth;
    return OnAny(user);
}

void Register(VwProc *proc, HostState *state) {
    uint32_t out = 0;
    VwLocalUp(0, &out, proc);
    VwSetSoRtn(VW_OUT_CHAR, reinterpret_cast<VwFunc>(OnChar), proc);
    VwSetSoRtn(VW_OUT_BREAK, reinterpret_cast<VwFunc>(OnBreak), proc);
    VwSetSoRtn(VW_OUT_TAG_BEGIN, reinterpret_cast<VwFunc>(OnTagBegin), proc);
    VwSetSoRtn(VW_OUT_TAG_END, reinterpret_cast<VwFunc>(OnTagEnd), proc);
    VwSetSoRtn(VW_OUT_OBJECT_INFO, reinterpret_cast<VwFunc>(OnObjectInfo), proc);
    VwSetSoRtn(VW_OUT_SECTION_SETTING, reinterpret_cast<VwFunc>(OnSectionSetting), proc);
    VwSetUser(reinterpret_cast<VwUser>(state), 0, proc);
}

// Reads at most this many times: every document ends well before, so more
// means a walk that does not advance.
constexpr int kReadLimit = 1 << 20;

void Convert(sdwtest::MemoryStorage *storage, HostState *state, bool revisit) {
    VwProc *proc = VwAllocProc();
    if (proc == nullptr) return;
    Register(proc, state);
    VwFileInfo info;
    if (VwStreamOpen(storage->Handle(), 0, 0, &info, proc) == 0) {
        if (VwStreamSection(storage->Handle(), proc) == 0) {
            unsigned char point[VW_SAVE_BLOCK_SIZE];
            bool recorded = false;
            for (int reads = 0; !state->ended; ++reads) {
                if (reads == kReadLimit) __builtin_trap();
                VwStreamRead(storage->Handle(), proc);
                if (revisit && !recorded) {
                    VwStreamTell(storage->Handle(), proc);
                    VwGetData(point, proc);
                    recorded = true;
                } else if (revisit && state->ended && recorded) {
                    VwSetData(point, proc);
                    VwStreamSeek(storage->Handle(), proc);
                    state->ended = false;
                    revisit = false;
                }
            }
        }
        VwStreamClose(storage->Handle(), proc);
    }
    VwFreeProc(proc);
    if (!storage->AllClosedOnce() || storage->calls.close != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size, 0};
    int control = in.Byte();
    if (control < 0) return 0;
    auto storage = sdwtest::MakeStorage();
    sdwtest::StreamFaults faults;
    faults.maxPerRead = (control & 4) ? 3 : 0;
    faults.wanderAfterRead = (control & 8) != 0;
    faults.no64BitSlots = (control & 16) != 0;
    for (const char *name : kStreamNames) {
        int low = in.Byte(), high = in.Byte();
        if (low < 0 || high < 0) break;
        size_t length = static_cast<size_t>(low | (high << 8));
        if (length == 0xFFFF) continue;
        if (length > size - in.at) length = size - in.at;
        storage->streams[name].assign(data + in.at, data + in.at + length);
        storage->faultsByName[name] = faults;
        in.at += length;
    }
    uint32_t kib = 1u << (control & 3);
    UTSetGlobalOption(112, &kib, sizeof kib);
    HostState state{data + in.at, size - in.at, 0, false, 0};
    Convert(storage.get(), &state, (control & 32) != 0);
    return 0;
}
