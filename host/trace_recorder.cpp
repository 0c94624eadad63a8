// SPDX-License-Identifier: MIT
#include "host/trace_recorder.h"

#include <cstdio>

namespace sdwhost {

namespace {

// Pads to eight digits, so 10 gives "0x0000000A"; that is ten characters and a NUL, within the
// buffer.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string Dec(uint32_t value) { return std::to_string(value); }

// Joins the fields with commas and no spaces, so a record stays one word of its line: 1, -2, 0
// gives "1,-2,0". A null record gives "-". The caller must pass a count no larger than the array.
std::string Fields(const int32_t *fields, int count) {
    if (!fields) return "-";
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ',';
        out += std::to_string(fields[i]);
    }
    return out;
}

}  // namespace

// Adds the newline itself, so callers pass the line without one.
void TraceRecorder::Line(const std::string &line) {
    text_ += line;
    text_ += '\n';
}

void TraceRecorder::Call(const char *entryPoint) { Line(std::string("call ") + entryPoint); }

void TraceRecorder::Status(const char *entryPoint, unsigned status) {
    Line(std::string("status ") + entryPoint + " " + Dec(status));
}

void TraceRecorder::Char(uint32_t code) { Line("OutChar " + Dec(code)); }

void TraceRecorder::SpecialChar(uint32_t kind) { Line("OutSpecialChar " + Dec(kind)); }

void TraceRecorder::Break(uint32_t kind, uint32_t zero) {
    Line("OutBreak " + Dec(kind) + " " + Dec(zero));
}

void TraceRecorder::SectionInfo(uint32_t a, uint32_t b, uint32_t c) {
    Line("OutSectionInfo " + Dec(a) + " " + Dec(b) + " " + Dec(c));
}

void TraceRecorder::Error(uint32_t code) { Line("OutError " + Dec(code)); }

void TraceRecorder::TagBegin(uint32_t kind, uint32_t tagId, const VwTagInfo *info) {
    // The id appears twice, once from the argument and once from the record, or "-" where there is
    // no record, as for embedded text spans.
    Line("OutTagBegin " + Hex(kind) + " " + Dec(tagId) + " " + (info ? Dec(info->tagId) : "-"));
}

void TraceRecorder::TagEnd(uint32_t kind, int32_t minusOne) {
    // Not Dec, whose unsigned parameter would turn -1 into 4294967295.
    Line("OutTagEnd " + Hex(kind) + " " + std::to_string(minusOne));
}

void TraceRecorder::EmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId) {
    Line("OutEmbeddedTextOwner " + Dec(zero) + " " + Dec(tagId) + " " + Dec(objectId));
}

void TraceRecorder::EmbeddedTextRef(uint32_t kind, uint32_t tagId) {
    Line("OutEmbeddedTextRef " + Dec(kind) + " " + Dec(tagId));
}

void TraceRecorder::ObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info) {
    // 21 is the length of VwObjectInfo's field array; a null info is passed on as null, for Fields
    // to write as "-".
    Line("OutObjectInfo " + Dec(kind) + " " + Dec(objectId) + " " +
         Fields(info ? info->field : nullptr, 21));
}

void TraceRecorder::SectionSetting(uint32_t selector, const VwSectionSetting *setting,
                                   uint32_t zero) {
    // 9 is likewise the length of VwSectionSetting's array.
    Line("OutSectionSetting " + Dec(selector) + " " +
         Fields(setting ? setting->field : nullptr, 9) + " " + Dec(zero));
}

}  // namespace sdwhost
