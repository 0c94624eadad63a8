// SPDX-License-Identifier: MIT
#include "benchmarks/document_generator.h"

#include <array>
#include <string_view>

#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"

namespace sdwbench {

namespace {

using sdwtest::RecordBuilder;

// What a top-level content record holds at most: its 24-bit length must
// hold the text and every record around it.
constexpr uint64_t kTextPerSection = 4u << 20;

// How often the rarer records come, in text records.
constexpr uint64_t kTypedEvery = 16;
constexpr uint64_t kReferenceEvery = 500;
constexpr uint64_t kObjectEvery = 5000;

constexpr uint16_t kFormattingAttributeId = 0x2F01;  // one the filter passes over
constexpr uint16_t kTypedFieldSubtype = 7;           // one string

// The stream header: seven bytes, the count 46 and 46 bytes, the character
// set at offset 36 of those (offset 44 of the stream).
constexpr uint8_t kHeaderCount = 46;
constexpr uint8_t kCharsetOffset = 36;

constexpr std::array<std::string_view, 24> kWords = {
    "the",    "archive", "of",    "letters", "was",   "kept",    "in",        "a",
    "cellar", "under",   "town",  "hall",    "where", "clerks",  "wrote",     "minutes",
    "and",    "caf\xE9", "notes", "about",   "every", "meeting", "r\xE9gime", "reports"};

// A small fixed-seed generator (xorshift), so the documents never change.
struct Random {
    uint64_t state = 0x9E3779B97F4A7C15u;
    uint32_t Next(uint32_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state % bound);
    }
};

// Paragraph lengths as in prose: some empty lines, mostly short and middling
// paragraphs, some long ones.
size_t ParagraphLength(Random &random) {
    uint32_t pick = random.Next(100);
    if (pick < 10) return 0;
    if (pick < 70) return 30 + random.Next(90);
    return 200 + random.Next(400);
}

// Words in windows-1252 (the two accented words carry bytes above 127), now
// and then a tab.
std::string Prose(Random &random, size_t length) {
    std::string text;
    while (text.size() < length) {
        std::string_view word = kWords[random.Next(kWords.size())];
        text += word;
        text += random.Next(40) == 0 ? '\t' : ' ';
    }
    text.resize(length);
    return text;
}

void StreamHeader(RecordBuilder &b, uint8_t charsetByte) {
    b.Raw({'S', 'W', '5', 'H', 'D', 'R', 0, kHeaderCount});
    for (uint8_t i = 0; i < kHeaderCount; ++i) b.U8(i == kCharsetOffset ? charsetByte : 0);
}

void Formatting(RecordBuilder &b) {
    b.Begin('S');
    b.BeginAttribute(kFormattingAttributeId).U16(0x0100).U8(0).End();
    b.End();
}

// A field: its value as a string.
void TypedAttribute(RecordBuilder &b, std::string_view value) {
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(kTypedFieldSubtype);
    b.U32(0).U16(0).Run(value).End();
}

// A footnote: its text in a content record of its own, then the trailer.
void ReferenceAttribute(RecordBuilder &b, std::string_view text) {
    b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(3, 0);
    b.Begin('N').ShortBlock({1, 0, 0, 0}).Text(text).End();
    b.U16(0).U8(0).End();
}

// A frame: its text follows it inside the span it opens.
void ObjectAttribute(RecordBuilder &b, std::string_view text) {
    b.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0).Text(text).End();
}

struct Generator {
    RecordBuilder b;
    Random random;
    GeneratedBody out;

    void Count(std::string_view text) {
        out.textBytes += text.size();
        out.text += text;
    }

    void TextRecord(const std::string &text) {
        b.Begin('T').ShortBlock({3, 0, 0xFE, 0xFF}).Run(text);
        Count(text);
        ++out.paragraphs;
        Formatting(b);
        if (out.paragraphs % kTypedEvery == 0) {
            TypedAttribute(b, "2026");
            Count("2026");
        }
        if (out.paragraphs % kReferenceEvery == 0) {
            const std::string note = Prose(random, 60);
            ReferenceAttribute(b, note);
            Count(note);
        }
        if (out.paragraphs % kObjectEvery == 0) {
            const std::string caption = Prose(random, 40);
            ObjectAttribute(b, caption);
            Count(caption);
        }
        b.End();
    }

    void Section(uint64_t textBytes) {
        const uint64_t end = out.textBytes + textBytes;
        b.Begin('N').ShortBlock({4, 1, 0, 0});
        b.Begin('I').Run("Section1").U16(0).Raw({0, 0, 0});
        b.Begin('s').CountedBytes(8, 0).End();  // a record the filter skips
        b.Begin('N').ShortBlock({0x7B, 0, 0, 0});
        while (out.textBytes < end) TextRecord(Prose(random, ParagraphLength(random)));
        b.End();
        b.U16(0);  // the region record's trailer
        b.End();
        b.End();
    }
};

}  // namespace

GeneratedBody GenerateBody(uint64_t textBytes, uint8_t charsetByte) {
    Generator g;
    g.b.bytes.reserve(textBytes + textBytes / 2 + 4096);
    g.out.text.reserve(textBytes + 4096);
    StreamHeader(g.b, charsetByte);
    while (g.out.textBytes < textBytes)
        g.Section(std::min<uint64_t>(kTextPerSection, textBytes - g.out.textBytes));
    g.b.EndRecord();
    g.out.bytes = std::move(g.b.bytes);
    return g.out;
}

std::map<std::string, sdwtest::Bytes> DocumentStreams(const GeneratedBody &body) {
    RecordBuilder pageStyles;
    StreamHeader(pageStyles, kWindowsCharset);
    ObjectAttribute(pageStyles, "Page header");
    pageStyles.EndRecord();
    return {{"StarWriterDocument", body.bytes},
            {"SwPageStyleSheets", pageStyles.Build()},
            {"SfxDocumentInfo", sdwtest::BuildDocumentInfo({})}};
}

}  // namespace sdwbench
