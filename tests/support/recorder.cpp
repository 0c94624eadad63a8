// SPDX-License-Identifier: MIT
#include "tests/support/recorder.h"

#include <cstdio>
#include <sstream>

namespace sdwtest {

namespace {

// Turns the filter's output calls into text lines and reads them back in several forms. The
// callbacks are plain functions, so each finds its recorder through the first user value, which
// Attach sets to the recorder's address; the recorder must therefore stay where it is while the
// proc can still call. Each callback formats its arguments and appends one line to the shared log,
// in call order. The readers work from those lines alone, so a change to a line's format must be
// matched in them.
Recorder *Of(VwUser user1) { return reinterpret_cast<Recorder *>(user1); }

void Log(VwUser user1, VwUser user2, std::string line) {
    // Both user values are kept as received, so that UserValuesIntact can compare them after the
    // run.
    Of(user1)->calls.push_back({std::move(line), user1, user2});
}

std::string Hex(uint32_t value) {
    char text[16];
    // Ten characters and the NUL fit the buffer. Tests match this form as text, as in "OutTagBegin
    // 0xA0010004 ", so the width and the upper case matter.
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string Fields(const int32_t *fields, int count) {
    std::string out;
    // The comma goes before each field but the first, so no trailing one is left: "1,2,3".
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(fields[i]);
    return out;
}

int32_t RecOutChar(uint32_t code, VwUser u1, VwUser u2) {
    Log(u1, u2, "OutChar " + std::to_string(code));
    return 0;
}
int32_t RecOutSpecialChar(uint32_t kind, VwUser u1, VwUser u2) {
    Log(u1, u2, "OutSpecialChar " + std::to_string(kind));
    return 0;
}
int32_t RecOutBreak(uint32_t kind, uint32_t zero, VwUser u1, VwUser u2) {
    // Logged before the answer is asked for, so the break is already the last call when
    // breakAnswer runs.
    Log(u1, u2, "OutBreak " + std::to_string(kind) + " " + std::to_string(zero));
    Recorder *r = Of(u1);
    // The one callback whose result a test can choose; the others return 0.
    return r->breakAnswer ? r->breakAnswer(kind) : 0;
}
int32_t RecOutSectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser u2) {
    Log(u1, u2,
        "OutSectionInfo " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    return 0;
}
int32_t RecOutError(uint32_t code, VwUser u1, VwUser u2) {
    Log(u1, u2, "OutError " + std::to_string(code));
    return 0;
}
int32_t RecOutTagBegin(uint32_t kind, uint32_t id, const VwTagInfo *info, VwUser u1, VwUser u2) {
    // The id inside the info is logged beside the id argument, so a test can see whether they
    // agree; "-" stands for a null info.
    std::string infoText = info ? std::to_string(info->tagId) : "-";
    Log(u1, u2, "OutTagBegin " + Hex(kind) + " " + std::to_string(id) + " " + infoText);
    return 0;
}
int32_t RecOutTagEnd(uint32_t kind, int32_t minusOne, VwUser u1, VwUser u2) {
    // The argument is signed, so it prints as "-1" and not as 4294967295.
    Log(u1, u2, "OutTagEnd " + Hex(kind) + " " + std::to_string(minusOne));
    return 0;
}
int32_t RecOutEmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId, VwUser u1,
                                VwUser u2) {
    Log(u1, u2,
        "OutEmbeddedTextOwner " + std::to_string(zero) + " " + std::to_string(tagId) + " " +
            std::to_string(objectId));
    return 0;
}
int32_t RecOutEmbeddedTextRef(uint32_t kind, uint32_t tagId, VwUser u1, VwUser u2) {
    Log(u1, u2, "OutEmbeddedTextRef " + std::to_string(kind) + " " + std::to_string(tagId));
    return 0;
}
int32_t RecOutObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info, VwUser u1,
                         VwUser u2) {
    // All 21 fields are copied into the line during the call; the info pointer itself is not kept.
    Log(u1, u2,
        "OutObjectInfo " + std::to_string(kind) + " " + std::to_string(objectId) + " " +
            Fields(info->field, 21));
    return 0;
}
int32_t RecOutSectionSetting(uint32_t selector, const VwSectionSetting *setting, uint32_t zero,
                             VwUser u1, VwUser u2) {
    Log(u1, u2,
        "OutSectionSetting " + std::to_string(selector) + " " + Fields(setting->field, 9) + " " +
            std::to_string(zero));
    return 0;
}

}  // namespace

void Recorder::Attach(VwProc *proc) {
    uint32_t out = 0;
    VwLocalUp(0, &out, proc);
    // The cast drops the signature, so the compiler can't check that a function fits its slot:
    // each one's parameters must match what the filter passes for that routine.
    VwSetSoRtn(VW_OUT_CHAR, reinterpret_cast<VwFunc>(RecOutChar), proc);
    VwSetSoRtn(VW_OUT_SPECIAL_CHAR, reinterpret_cast<VwFunc>(RecOutSpecialChar), proc);
    VwSetSoRtn(VW_OUT_BREAK, reinterpret_cast<VwFunc>(RecOutBreak), proc);
    VwSetSoRtn(VW_OUT_SECTION_INFO, reinterpret_cast<VwFunc>(RecOutSectionInfo), proc);
    VwSetSoRtn(VW_OUT_ERROR, reinterpret_cast<VwFunc>(RecOutError), proc);
    VwSetSoRtn(VW_OUT_TAG_BEGIN, reinterpret_cast<VwFunc>(RecOutTagBegin), proc);
    VwSetSoRtn(VW_OUT_TAG_END, reinterpret_cast<VwFunc>(RecOutTagEnd), proc);
    VwSetSoRtn(VW_OUT_EMBEDDED_TEXT_OWNER, reinterpret_cast<VwFunc>(RecOutEmbeddedTextOwner), proc);
    VwSetSoRtn(VW_OUT_EMBEDDED_TEXT_REF, reinterpret_cast<VwFunc>(RecOutEmbeddedTextRef), proc);
    VwSetSoRtn(VW_OUT_OBJECT_INFO, reinterpret_cast<VwFunc>(RecOutObjectInfo), proc);
    VwSetSoRtn(VW_OUT_SECTION_SETTING, reinterpret_cast<VwFunc>(RecOutSectionSetting), proc);
    // Gives the callbacks their way back to this recorder; Of() casts the first value to a
    // pointer.
    VwSetUser(reinterpret_cast<VwUser>(this), kRecorderUser2, proc);
}

std::vector<std::string> Recorder::Lines() const {
    std::vector<std::string> lines;
    for (const auto &call : calls) lines.push_back(call.line);
    return lines;
}

// Names are compared whole, so "OutTag" does not select OutTagBegin. Lines keep their call order
// whatever the order of the names, and a name given twice yields its lines twice.
std::vector<std::string> Recorder::Lines(const std::string &names) const {
    std::vector<std::string> wanted;
    std::istringstream in(names);
    for (std::string name; in >> name;) wanted.push_back(name);
    std::vector<std::string> lines;
    for (const auto &call : calls) {
        // Without a space, find returns npos and substr takes the whole line.
        std::string routine = call.line.substr(0, call.line.find(' '));
        for (const auto &name : wanted)
            if (routine == name) lines.push_back(call.line);
    }
    return lines;
}

// Parses each logged line again: the routine's name first, then the arguments it needs. Routines
// not named here, such as OutError, add nothing.
std::string Recorder::Text() const {
    std::string text;
    for (const auto &call : calls) {
        std::istringstream in(call.line);
        std::string routine;
        in >> routine;
        if (routine == "OutChar") {
            unsigned long code = 0;
            in >> code;
            // One byte per code, with no UTF-8 encoding: 228 becomes the single byte E4, while
            // 8230 becomes "<U+2026>".
            if (code <= 255) {
                text += static_cast<char>(code);
            } else {
                char buf[16];
                std::snprintf(buf, sizeof buf, "<U+%04lX>", code);
                text += buf;
            }
        } else if (routine == "OutSpecialChar") {
            unsigned kind = 0;
            in >> kind;
            // A special character other than the soft hyphen shows as a tab, whatever its kind.
            text += kind == VW_SPECIAL_SOFT_HYPHEN ? "<SHY>" : "\t";
        } else if (routine == "OutBreak") {
            unsigned kind = 0;
            in >> kind;
            text += kind == VW_BREAK_PARAGRAPH ? "\n" : kind == VW_BREAK_LINE ? "<LB>" : "<END>";
        } else if (routine == "OutTagBegin") {
            // The kind is read only to reach the id, so spans of different kinds look alike:
            // "OutTagBegin 0xA0010004 38 38" gives "[38:".
            std::string kind, id;
            in >> kind >> id;
            text += "[" + id + ":";
        } else if (routine == "OutTagEnd") {
            text += "]";
        }
    }
    return text;
}

// An empty log also gives true, so a test that needs calls must check for them separately.
bool Recorder::UserValuesIntact() const {
    for (const auto &call : calls)
        if (call.user1 != reinterpret_cast<VwUser>(this) || call.user2 != kRecorderUser2)
            return false;
    return true;
}

}  // namespace sdwtest
