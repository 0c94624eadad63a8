// SPDX-License-Identifier: MIT
// Builds the record streams of a StarOffice Writer document in memory: the
// stream header, records whose lengths are filled in when they end, short
// blocks, counted text runs and counted byte strings, nested to any depth.
//
//     RecordBuilder body;
//     body.StreamHeader()
//         .Begin('P').ShortBlock({})           // a container record ...
//             .Text("Hello")                   // ... holding a text record
//         .End()
//         .EndRecord();                        // 'Z'
//     Bytes bytes = body.Build();
//
// Every field is little-endian. A record's length counts its 4 header bytes.
#ifndef SDWFILTER_TESTS_RECORD_BUILDER_H
#define SDWFILTER_TESTS_RECORD_BUILDER_H

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tests/support/memory_stream.h"

namespace sdwtest {

// Attribute ids the filter acts on.
constexpr uint16_t kTypedAttributeId = 0x3000;
constexpr uint16_t kReferenceAttributeId = 0x3002;
constexpr uint16_t kTransparentAttributeId = 0x5007;
constexpr uint16_t kObjectAttribute14Id = 0x5008;
constexpr uint16_t kObjectAttribute22Id = 0x5009;

// The leading bytes of the headers of Writer 3.x, 4.0 and 5 files, their
// NUL included.
constexpr std::string_view kWriter3Lead{"SW3HDR", 7};
constexpr std::string_view kWriter4Lead{"SW4HDR", 7};
constexpr std::string_view kWriter5Lead{"SW5HDR", 7};

struct RecordBuilder {
    Bytes bytes;
    std::vector<size_t> open;  // header offsets of the records begun and not ended

    // Seven bytes, a count byte k and k more bytes (8 + k in all). The seven
    // leading bytes name no layout family unless `lead` gives them (as
    // kWriter3Lead, kWriter4Lead, kWriter5Lead).
    RecordBuilder &StreamHeader(uint8_t extraBytes = 0, std::string_view lead = {});

    // A record: its header now, its length when End() closes it. End can
    // also claim a length of its own (a record that lies about its size).
    RecordBuilder &Begin(uint8_t tag);
    RecordBuilder &End();
    RecordBuilder &EndClaiming(uint32_t length);
    // A bare header with a given length and nothing after it.
    RecordBuilder &Header(uint8_t tag, uint32_t length);

    // Fields.
    RecordBuilder &U8(uint8_t value);
    RecordBuilder &U16(uint16_t value);
    RecordBuilder &U32(uint32_t value);
    RecordBuilder &Raw(std::initializer_list<uint8_t> values);
    RecordBuilder &Raw(const Bytes &values);
    // A lead byte holding the count (0 to 15) and the data bytes.
    RecordBuilder &ShortBlock(std::initializer_list<uint8_t> data);
    // A u16 count and the text's bytes, as stored (no translation).
    RecordBuilder &Run(std::string_view text);
    // A u16 count and that many bytes of filler.
    RecordBuilder &CountedBytes(uint16_t count, uint8_t filler = 0x2E);

    // Whole records.
    RecordBuilder &Text(std::string_view text);  // 'T': empty short block, run
    RecordBuilder &EndRecord();                  // 'Z'
    RecordBuilder &Repeat(uint32_t count);       // 'i': u32 count
    // 'A' with the id in its short block, left open for its fields and
    // records; close it with End().
    RecordBuilder &BeginAttribute(uint16_t id);

    const Bytes &Build() const { return bytes; }
};

}  // namespace sdwtest

#endif
