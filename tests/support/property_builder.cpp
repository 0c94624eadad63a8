// SPDX-License-Identifier: MIT
#include "tests/support/property_builder.h"

namespace sdwtest {

// Serialises property streams into a growing byte vector, field by field in layout order. The
// Build functions compose the small Append writers, which only add at the end, so the order of
// calls is the file layout. Optional length and count fields replace the stored number without
// changing the bytes written around it, which lets a test describe a stream that contradicts
// itself.
void AppendU16(Bytes &out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(Bytes &out, uint32_t value) {
    // Lowest byte first: 0x12345678 is written as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendBytes(Bytes &out, const std::string &text) {
    out.insert(out.end(), text.begin(), text.end());
}

void AppendCountedText(Bytes &out, const std::string &text) {
    // The length has 16 bits, so a text must stay below 65536 bytes for it to match.
    AppendU16(out, static_cast<uint16_t>(text.size()));
    AppendBytes(out, text);
}

void AppendPaddedText(Bytes &out, const PaddedText &text, uint32_t area) {
    // The length is taken before the text is cut: 40 bytes in an area of 31 store the length 40
    // but only 31 bytes of text.
    AppendU16(out, text.length.value_or(static_cast<uint16_t>(text.text.size())));
    std::string inArea = text.text.substr(0, area);
    AppendBytes(out, inArea);
    out.insert(out.end(), area - inArea.size(), 0);
}

namespace {

// A stamp takes 2 + 31 + 4 + 4 = 41 bytes, and three of them make the 123 that TitleOffset adds.
void AppendStamp(Bytes &out, const Stamp &stamp) {
    AppendPaddedText(out, stamp.name, kStampNameArea);
    AppendU32(out, stamp.date);
    AppendU32(out, stamp.time);
}

}  // namespace

Bytes BuildDocumentInfo(const DocumentInfoFields &f) {
    Bytes out;
    // With the default heading of 15 bytes the first stamp starts at 2 + 15 + 7 = 24 and the title
    // at 147.
    AppendU16(out, f.headingLength.value_or(static_cast<uint16_t>(f.heading.size())));
    AppendBytes(out, f.heading);
    out.insert(out.end(), f.headingTail.begin(), f.headingTail.end());
    AppendStamp(out, f.created);
    AppendStamp(out, f.changed);
    AppendStamp(out, f.printed);
    AppendPaddedText(out, f.title, kTitleArea);
    AppendPaddedText(out, f.subject, kSubjectArea);
    AppendPaddedText(out, f.comment, kCommentArea);
    AppendPaddedText(out, f.keywords, kKeywordsArea);
    for (const UserField &field : f.user) {
        AppendPaddedText(out, field.name, kUserFieldArea);
        AppendPaddedText(out, field.value, kUserFieldArea);
    }
    AppendCountedText(out, f.templateName);
    AppendCountedText(out, f.templateFile);
    AppendU32(out, f.templateDate);
    AppendU32(out, f.templateTime);
    // An unset list writes nothing at all, while a set but empty one still writes a count of 0.
    if (f.templateEntries) {
        AppendU16(out, static_cast<uint16_t>(f.templateEntries->size()));
        for (const auto &[text, value] : *f.templateEntries) {
            AppendCountedText(out, text);
            AppendU16(out, value);
        }
    }
    AppendU32(out, f.editingTime);
    AppendU16(out, f.revision);
    out.insert(out.end(), f.trailing.begin(), f.trailing.end());
    return out;
}

Bytes BuildVersionList(const VersionListFields &f) {
    Bytes out;
    AppendU16(out, f.leading);
    // A count set by the caller may differ from the entries that follow; all of them are written
    // regardless.
    AppendU16(out, f.count.value_or(static_cast<uint16_t>(f.entries.size())));
    for (const VersionEntry &entry : f.entries) {
        AppendCountedText(out, entry.text);
        AppendCountedText(out, entry.comment);
        AppendPaddedText(out, entry.author, kStampNameArea);
        AppendU32(out, entry.date);
        AppendU32(out, entry.time);
    }
    return out;
}

void AppendRecordHeader(Bytes &out, uint8_t tag, uint32_t length) {
    // The shift leaves 24 bits for the length. Tag 'd' (0x64) with length 26 gives 0x1A64, stored
    // as 64 1A 00 00.
    AppendU32(out, (length << 8) | tag);
}

Bytes BuildStatisticsRecord(const StatisticsFields &f) {
    Bytes out;
    // The default length covers the header, the fields and the trailing bytes: 26 plus 3 trailing
    // bytes gives 29.
    uint32_t size = kStatisticsRecordBytes + static_cast<uint32_t>(f.trailing.size());
    AppendRecordHeader(out, kStatisticsTag, f.length.value_or(size));
    for (uint16_t value : f.unused16) AppendU16(out, value);
    AppendU32(out, f.pages);
    AppendU32(out, f.unused32);
    AppendU32(out, f.words);
    AppendU32(out, f.characters);
    out.insert(out.end(), f.trailing.begin(), f.trailing.end());
    return out;
}

Bytes BuildShortStatisticsRecord(const ShortStatisticsFields &f) {
    // Header, five u16, two u32 and the last byte: 4 + 10 + 8 + 1 = 23. It must change along with
    // the fields written below.
    constexpr uint32_t kSize = 4 + 5 * 2 + 2 * 4 + 1;
    Bytes out;
    AppendRecordHeader(out, kStatisticsTag, kSize);
    for (uint16_t value : {f.tables, f.graphics, f.objects, f.pages, f.paragraphs})
        AppendU16(out, value);
    AppendU32(out, f.words);
    AppendU32(out, f.characters);
    out.push_back(1);
    return out;
}

}  // namespace sdwtest
