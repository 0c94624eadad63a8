// SPDX-License-Identifier: MIT
#include "fuzz/checked_host.h"

#include "fuzz/breach.h"

namespace sdwfuzz {

namespace {

// The user value is the address Attach gave VwSetUser, handed back as user1 with each call, so the
// cast holds only for routines installed through Attach.
CheckedHost *HostOf(VwUser user) { return reinterpret_cast<CheckedHost *>(user); }

// FNV-1a over the routine id and the arguments, 32 bits at a time.
void Fold(CheckedHost *host, uint32_t value) {
    // Bytes go in lowest first by shifting, not by reading memory, so the hash does not depend on
    // the machine's byte order. A value of 10 folds 0x0A and then three zero bytes, each of which
    // still multiplies the hash.
    for (int i = 0; i < 4; ++i) {
        host->hash ^= (value >> (8 * i)) & 0xFF;
        host->hash *= 0x100000001b3u;
    }
}

// The routine id goes in ahead of the arguments, so that calls of different routines with equal
// arguments fold different values.
void Called(CheckedHost *host, uint32_t routine) {
    ++host->calls;
    Fold(host, routine);
}

int32_t OnChar(uint32_t code, VwUser user, VwUser) {
    Require(code < 0xFFFF, "OutChar with a code of 0xFFFF or above");
    CheckedHost *host = HostOf(user);
    Called(host, VW_OUT_CHAR);
    Fold(host, code);
    return 0;
}

int32_t OnSpecialChar(uint32_t kind, VwUser user, VwUser) {
    Require(kind == 1 || kind == VW_SPECIAL_SOFT_HYPHEN, "OutSpecialChar of an unknown kind");
    CheckedHost *host = HostOf(user);
    Called(host, VW_OUT_SPECIAL_CHAR);
    Fold(host, kind);
    return 0;
}

// Paragraph and line breaks each use up one index; the document break never gets here and uses
// none.
int32_t AnswerBreak(CheckedHost *host) {
    const uint64_t index = host->breaksAnswered++;
    switch (host->answers) {
        case Answers::kNever:
            return 0;
        case Answers::kAlways:
            return 1;
        case Answers::kFromBits: {
            // Without this test the modulo below would divide by zero.
            if (host->answerBytes == 0) return 0;
            // Bits are taken lowest first and start over after the last byte: with 2 answer bytes,
            // break 10 reads bit 2 of byte 1, and break 19 becomes 19 % 16 = 3, bit 3 of byte 0.
            const uint64_t bit = index % (host->answerBytes * 8);
            return (host->answerBits[bit / 8] >> (bit % 8)) & 1;
        }
    }
    return 0;
}

int32_t OnBreak(uint32_t kind, uint32_t zero, VwUser user, VwUser) {
    CheckedHost *host = HostOf(user);
    Require(kind == VW_BREAK_PARAGRAPH || kind == VW_BREAK_DOCUMENT || kind == VW_BREAK_LINE,
            "OutBreak of an unknown kind");
    Require(zero == 0, "OutBreak with a non-zero second argument");
    Called(host, VW_OUT_BREAK);
    Fold(host, kind);
    if (kind == VW_BREAK_DOCUMENT) {
        Require(host->openTables.empty(), "a table is open at the end of the document");
        host->ended = true;
        return 0;
    }
    return AnswerBreak(host);
}

int32_t OnSectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser user, VwUser) {
    CheckedHost *host = HostOf(user);
    Called(host, VW_OUT_SECTION_INFO);
    Fold(host, a);
    Fold(host, b);
    Fold(host, c);
    return 0;
}

int32_t OnError(uint32_t code, VwUser user, VwUser) {
    CheckedHost *host = HostOf(user);
    Called(host, VW_OUT_ERROR);
    Fold(host, code);
    return 0;
}

// A table span begins (even ids) or ends (odd ids).
void CheckTableSpan(CheckedHost *host, uint32_t id) {
    std::vector<uint32_t> &open = host->openTables;
    if ((id - VW_PROP_TABLE_BEGIN) % 2 == 0) {
        // 0 stands for nothing open.
        const uint32_t inner = open.empty() ? 0 : open.back();
        // Begin ids lie two apart from table to row to cell, so a row needs a table innermost and
        // a cell needs a row. A table may stand in the text or directly in a cell.
        const bool placed =
            id == VW_PROP_TABLE_BEGIN ? inner == 0 || inner == VW_PROP_CELL_BEGIN : inner + 2 == id;
        Require(placed, "a table, row or cell begins where its kind does not belong");
        open.push_back(id);
        return;
    }
    // An end id is its begin id plus 1. The empty test must come first, since back() needs an
    // element.
    Require(!open.empty() && open.back() + 1 == id, "a table, row or cell end closes another");
    open.pop_back();
}

int32_t OnTagBegin(uint32_t kind, uint32_t tagId, const VwTagInfo *info, VwUser user, VwUser) {
    CheckedHost *host = HostOf(user);
    // Other tags are folded but not checked for nesting.
    if (kind == VW_TAG_PROPERTY && tagId >= VW_PROP_TABLE_BEGIN && tagId <= VW_PROP_CELL_END)
        CheckTableSpan(host, tagId);
    Called(host, VW_OUT_TAG_BEGIN);
    Fold(host, kind);
    Fold(host, tagId);
    // The record may be null here; it then adds nothing to the hash.
    if (info != nullptr) Fold(host, info->tagId);
    return 0;
}

int32_t OnTagEnd(uint32_t kind, int32_t minusOne, VwUser user, VwUser) {
    CheckedHost *host = HostOf(user);
    Require(minusOne == -1, "OutTagEnd without -1");
    Called(host, VW_OUT_TAG_END);
    Fold(host, kind);
    return 0;
}

int32_t OnEmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId, VwUser user, VwUser) {
    CheckedHost *host = HostOf(user);
    Called(host, VW_OUT_EMBEDDED_TEXT_OWNER);
    Fold(host, zero);
    Fold(host, tagId);
    Fold(host, objectId);
    return 0;
}

int32_t OnEmbeddedTextRef(uint32_t kind, uint32_t tagId, VwUser user, VwUser) {
    CheckedHost *host = HostOf(user);
    Called(host, VW_OUT_EMBEDDED_TEXT_REF);
    Fold(host, kind);
    Fold(host, tagId);
    return 0;
}

int32_t OnObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info, VwUser user,
                     VwUser) {
    CheckedHost *host = HostOf(user);
    // Checked before the loop below reads through the pointer.
    Require(info != nullptr, "OutObjectInfo without its record");
    Called(host, VW_OUT_OBJECT_INFO);
    Fold(host, kind);
    Fold(host, objectId);
    for (int32_t field : info->field) Fold(host, static_cast<uint32_t>(field));
    return 0;
}

int32_t OnSectionSetting(uint32_t selector, const VwSectionSetting *setting, uint32_t zero,
                         VwUser user, VwUser) {
    CheckedHost *host = HostOf(user);
    Require(setting != nullptr, "OutSectionSetting without its record");
    Called(host, VW_OUT_SECTION_SETTING);
    Fold(host, selector);
    Fold(host, zero);
    for (int32_t field : setting->field) Fold(host, static_cast<uint32_t>(field));
    return 0;
}

// The filter casts the stored pointer back to the routine type belonging to the id, so the
// signature must match that type; the cast here keeps the compiler from checking it.
template <typename Routine>
void Set(VwProc *proc, uint32_t id, Routine routine) {
    VwSetSoRtn(static_cast<int16_t>(id), reinterpret_cast<VwFunc>(routine), proc);
}

}  // namespace

void CheckedHost::Attach(VwProc *proc) {
    uint32_t out = 0;
    // Comes first because it fills the whole routine table and would replace routines set earlier.
    VwLocalUp(0, &out, proc);
    Set(proc, VW_OUT_CHAR, OnChar);
    Set(proc, VW_OUT_SPECIAL_CHAR, OnSpecialChar);
    Set(proc, VW_OUT_BREAK, OnBreak);
    Set(proc, VW_OUT_SECTION_INFO, OnSectionInfo);
    Set(proc, VW_OUT_ERROR, OnError);
    Set(proc, VW_OUT_TAG_BEGIN, OnTagBegin);
    Set(proc, VW_OUT_TAG_END, OnTagEnd);
    Set(proc, VW_OUT_EMBEDDED_TEXT_OWNER, OnEmbeddedTextOwner);
    Set(proc, VW_OUT_EMBEDDED_TEXT_REF, OnEmbeddedTextRef);
    Set(proc, VW_OUT_OBJECT_INFO, OnObjectInfo);
    Set(proc, VW_OUT_SECTION_SETTING, OnSectionSetting);
    // The filter keeps this address, so the host must stay in place for as long as proc makes
    // calls.
    VwSetUser(reinterpret_cast<VwUser>(this), 0, proc);
}

}  // namespace sdwfuzz
