// SPDX-License-Identifier: MIT
#include "tests/support/record_builder.h"

#include <cassert>

namespace sdwtest {

namespace {
// Appends fields to one growing byte vector, low byte first, and returns the builder from each
// call so that calls chain. A record starts as a header of length zero whose offset goes on a
// stack; closing it pops the innermost offset and writes the real length over that header. Begins
// and ends must therefore pair up, the last begun closing first.
constexpr uint32_t kHeaderSize = 4;
}

RecordBuilder &RecordBuilder::StreamHeader(uint8_t extraBytes, std::string_view lead) {
    // A lead shorter than seven bytes is filled up with 0xA0 + i, so an empty one gives A0 to A6;
    // a longer one is cut at seven.
    for (size_t i = 0; i < 7; ++i)
        U8(i < lead.size() ? static_cast<uint8_t>(lead[i]) : static_cast<uint8_t>(0xA0 + i));
    U8(extraBytes);
    for (int i = 0; i < extraBytes; ++i) U8(0x5A);  // 'Z': would end a walk if read as a tag
    return *this;
}

RecordBuilder &RecordBuilder::Begin(uint8_t tag) {
    // An offset, not a pointer, since later appends may move the vector's storage.
    open.push_back(bytes.size());
    return Header(tag, 0);
}

RecordBuilder &RecordBuilder::End() {
    assert(!open.empty());
    // Measured from the header's first byte, so the 4 header bytes count: a record holding one
    // empty short block gets 5.
    return EndClaiming(static_cast<uint32_t>(bytes.size() - open.back()));
}

RecordBuilder &RecordBuilder::EndClaiming(uint32_t length) {
    assert(!open.empty() && length <= 0xFFFFFF);
    size_t at = open.back();
    open.pop_back();
    // The length takes the three bytes after the tag, which stays as Begin wrote it.
    bytes[at + 1] = static_cast<uint8_t>(length);
    bytes[at + 2] = static_cast<uint8_t>(length >> 8);
    bytes[at + 3] = static_cast<uint8_t>(length >> 16);
    return *this;
}

RecordBuilder &RecordBuilder::Header(uint8_t tag, uint32_t length) {
    assert(length <= 0xFFFFFF);
    // Header('Z', 4) makes 0x0000045A, stored as 5A 04 00 00.
    return U32(tag | (length << 8));
}

RecordBuilder &RecordBuilder::U8(uint8_t value) {
    bytes.push_back(value);
    return *this;
}

RecordBuilder &RecordBuilder::U16(uint16_t value) {
    U8(static_cast<uint8_t>(value));
    return U8(static_cast<uint8_t>(value >> 8));
}

RecordBuilder &RecordBuilder::U32(uint32_t value) {
    U16(static_cast<uint16_t>(value));
    return U16(static_cast<uint16_t>(value >> 16));
}

RecordBuilder &RecordBuilder::Raw(std::initializer_list<uint8_t> values) {
    bytes.insert(bytes.end(), values);
    return *this;
}

RecordBuilder &RecordBuilder::Raw(const Bytes &values) {
    bytes.insert(bytes.end(), values.begin(), values.end());
    return *this;
}

RecordBuilder &RecordBuilder::ShortBlock(std::initializer_list<uint8_t> data) {
    assert(data.size() <= 15);
    U8(static_cast<uint8_t>(data.size()));
    return Raw(data);
}

RecordBuilder &RecordBuilder::Run(std::string_view text) {
    assert(text.size() <= 0xFFFF);
    U16(static_cast<uint16_t>(text.size()));
    for (char c : text) U8(static_cast<uint8_t>(c));
    return *this;
}

RecordBuilder &RecordBuilder::CountedBytes(uint16_t count, uint8_t filler) {
    U16(count);
    for (uint16_t i = 0; i < count; ++i) U8(filler);
    return *this;
}

RecordBuilder &RecordBuilder::Text(std::string_view text) {
    return Begin('T').ShortBlock({}).Run(text).End();
}

RecordBuilder &RecordBuilder::EndRecord() { return Header('Z', kHeaderSize); }

RecordBuilder &RecordBuilder::Repeat(uint32_t count) { return Begin('i').U32(count).End(); }

RecordBuilder &RecordBuilder::BeginAttribute(uint16_t id) {
    // The id goes low byte first: 0x3000 gives the block 02 00 30.
    return Begin('A').ShortBlock({static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
}

}  // namespace sdwtest
