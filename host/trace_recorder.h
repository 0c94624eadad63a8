// SPDX-License-Identifier: MIT
// The call trace: one line per entry-point call, status and output routine
// call, in the exact form sdwcat's --format trace prints.
#ifndef SDWHOST_TRACE_RECORDER_H
#define SDWHOST_TRACE_RECORDER_H

#include <cstdint>
#include <string>

#include "sdwfilter.h"

namespace sdwhost {

class TraceRecorder {
public:
    void Call(const char *entryPoint);
    void Status(const char *entryPoint, unsigned status);

    void Char(uint32_t code);
    void SpecialChar(uint32_t kind);
    void Break(uint32_t kind, uint32_t zero);
    void SectionInfo(uint32_t a, uint32_t b, uint32_t c);
    void Error(uint32_t code);
    void TagBegin(uint32_t kind, uint32_t tagId, const VwTagInfo *info);
    void TagEnd(uint32_t kind, int32_t minusOne);
    void EmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId);
    void EmbeddedTextRef(uint32_t kind, uint32_t tagId);
    void ObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info);
    void SectionSetting(uint32_t selector, const VwSectionSetting *setting, uint32_t zero);

    const std::string &Text() const { return text_; }
    std::string Take() { return std::move(text_); }

private:
    void Line(const std::string &line);

    std::string text_;
};

}  // namespace sdwhost

#endif
