// SPDX-License-Identifier: MIT
// Typed attributes (0x3000): a u16 subtype, then a layout of fields per
// subtype. In Writer 5 files every known layout begins with a u32 and a u16
// that are not used; 3.x files begin with a single u16 and know fewer
// subtypes, 4.0 files know only subtype 6. Only the text runs are
// delivered, and the last run decides the stop value.
#include <cstdint>

#include "body/attribute_kinds.h"
#include "body/text_run.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

enum class Field : uint8_t {
    kEnd,           // end of the layout
    kU32,           // read, not used
    kU16,           // read, not used
    kByte,          // taken, not used
    kCountedBytes,  // a u16 count and that many bytes, not used
    kRun,           // a counted text run, delivered with force 0
};

constexpr int kMaxFields = 7;

struct TypedLayout {
    uint16_t subtype;
    Field fields[kMaxFields];
};

struct LayoutTable {
    const TypedLayout *layouts;
    int count;
};

using F = Field;
constexpr TypedLayout kWriter5Layouts[] = {
    {6, {F::kU32, F::kU16, F::kU16, F::kRun, F::kEnd}},
    {7, {F::kU32, F::kU16, F::kRun, F::kEnd}},
    {8, {F::kU32, F::kU16, F::kByte, F::kEnd}},
    {10, {F::kU32, F::kU16, F::kRun, F::kRun, F::kEnd}},
    {12, {F::kU32, F::kU16, F::kRun, F::kRun, F::kU16, F::kEnd}},
    {13, {F::kU32, F::kU16, F::kByte, F::kRun, F::kRun, F::kEnd}},
    {14, {F::kU32, F::kU16, F::kU32, F::kCountedBytes, F::kRun, F::kEnd}},
    {20, {F::kU32, F::kU16, F::kRun, F::kRun, F::kEnd}},
    {21, {F::kU32, F::kU16, F::kRun, F::kRun, F::kEnd}},
    {23, {F::kU32, F::kU16, F::kRun, F::kRun, F::kEnd}},
    {24, {F::kU32, F::kU16, F::kByte, F::kRun, F::kEnd}},
    {25, {F::kU32, F::kU16, F::kByte, F::kRun, F::kEnd}},
    {30, {F::kU32, F::kU16, F::kRun, F::kRun, F::kEnd}},
    {34, {F::kU32, F::kU16, F::kRun, F::kRun, F::kEnd}},
    {35, {F::kU32, F::kU16, F::kRun, F::kRun, F::kByte, F::kEnd}},
};

constexpr TypedLayout kWriter4Layouts[] = {
    {6, {F::kU16, F::kU16, F::kU16, F::kRun, F::kEnd}},
};

constexpr TypedLayout kWriter3Layouts[] = {
    {6, {F::kU16, F::kU16, F::kU16, F::kRun, F::kEnd}},
    {7, {F::kU16, F::kEnd}},
    {8, {F::kU16, F::kByte, F::kEnd}},
    {14, {F::kU16, F::kU32, F::kCountedBytes, F::kRun, F::kEnd}},
    {30, {F::kU16, F::kRun, F::kRun, F::kEnd}},
};

template <int N>
constexpr LayoutTable TableOf(const TypedLayout (&layouts)[N]) {
    return {layouts, N};
}

LayoutTable LayoutsOf(LayoutFamily family) {
    switch (family) {
        case LayoutFamily::kWriter3:
            return TableOf(kWriter3Layouts);
        case LayoutFamily::kWriter4:
            return TableOf(kWriter4Layouts);
        case LayoutFamily::kWriter5:
            break;
    }
    return TableOf(kWriter5Layouts);
}

const TypedLayout *LayoutOf(LayoutFamily family, uint16_t subtype) {
    const LayoutTable table = LayoutsOf(family);
    for (int i = 0; i < table.count; ++i)
        if (table.layouts[i].subtype == subtype) return &table.layouts[i];
    return nullptr;
}

}  // namespace

bool DeliverTypedAttribute(StreamReader *reader, ProcContext *ctx, uint16_t *stop) {
    const TypedLayout *layout = LayoutOf(ctx->family, ReaderGetU16(reader));
    if (layout == nullptr) return false;
    *stop = 0;
    for (int i = 0; i < kMaxFields && layout->fields[i] != Field::kEnd; ++i) {
        switch (layout->fields[i]) {
            case Field::kU32:
                ReaderGetU32(reader);
                break;
            case Field::kU16:
                ReaderGetU16(reader);
                break;
            case Field::kByte:
                ReaderGetByte(reader);
                break;
            case Field::kCountedBytes:
                ReaderSkipCountedBytes(reader);
                break;
            case Field::kRun:
                *stop = DeliverTextRun(reader, ctx, kBreakUnlessEmpty);
                break;
            case Field::kEnd:
                break;
        }
    }
    return true;
}

}  // namespace sdw
