// SPDX-License-Identifier: MIT
// Object attributes (0x5008, 0x5009): each passes an object with its
// ObjectInfo and opens an embedded text span owned by it, which stays open
// until the next object attribute or the end of a page-style walk.
#include "body/attribute_kinds.h"
#include "body/attribute_record.h"
#include "body/record_tags.h"
#include "frame/routines.h"

namespace sdw {

namespace {

constexpr uint32_t kObjectKind14 = 14;
constexpr uint32_t kObjectKind22 = 22;

// The ObjectInfo fields of each object kind, numbered from 1 as the host
// reads them; every other field is 0.
VwObjectInfo ObjectInfoFor(uint16_t attributeId) {
    VwObjectInfo info{};
    if (attributeId == kObjectAttribute14) {
        info.field[1 - 1] = 8;
        info.field[6 - 1] = 9;
        info.field[7 - 1] = 33;
    } else {
        info.field[1 - 1] = 4;
        info.field[14 - 1] = 12;
        info.field[15 - 1] = 36;
    }
    return info;
}

}  // namespace

void OpenObjectSpan(ProcContext *ctx, uint16_t attributeId) {
    FilterArea &area = ctx->area;
    if (area.spanOpen != 0) OutTagEnd(ctx, kEmbeddedTextTag);
    const VwObjectInfo info = ObjectInfoFor(attributeId);
    const uint32_t objectId = area.save.nextObjectId;
    const uint32_t tagId = area.save.nextTagId;
    OutObjectInfo(ctx, attributeId == kObjectAttribute14 ? kObjectKind14 : kObjectKind22, objectId,
                  &info);
    OutEmbeddedTextOwner(ctx, tagId, objectId);
    OutTagBegin(ctx, kEmbeddedTextTag, tagId, nullptr);
    area.save.nextObjectId = objectId + 1;
    area.save.nextTagId = tagId + 1;
    area.spanOpen = 1;
}

}  // namespace sdw
