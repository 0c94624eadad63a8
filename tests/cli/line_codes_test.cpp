// SPDX-License-Identifier: MIT
// A paragraph's characters decoded as they come: the fast path and the slow
// one give the same text, count and unmapped bytes as decoding each code on
// its own, past the first buffer and for a span's share of the paragraph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/charset.h"
#include "host/line_codes.h"

namespace {

const sdwhost::Charset &Windows1252() {
    static const sdwhost::Charset charset("windows-1252");
    return charset;
}

// The text of one code on its own, as the paragraph should hold it.
std::string Expected(const sdwhost::Charset &charset, char32_t code, uint64_t &unmapped) {
    std::string text;
    if (code == sdwhost::kTabCode) return "\t";
    if (code > 0xFF) {
        sdwhost::AppendUtf8(text, code & 0xFFFF);
        return text;
    }
    if (const auto &decoded = charset.Decode(static_cast<unsigned char>(code))) return *decoded;
    ++unmapped;
    sdwhost::AppendUtf8(text, sdwhost::kReplacementCharacter);
    return text;
}

// Adds the codes as the model builder does: the fast path first.
void AddAll(sdwhost::LineCodes &line, const std::vector<char32_t> &codes) {
    for (char32_t code : codes)
        if (!line.TryAdd(code)) line.Add(code);
}

TEST(LineCodesTest, EachKindOfCodeDecodesAsOnItsOwn) {
    struct Case {
        const char *what;
        std::vector<char32_t> codes;
    } cases[] = {
        {"ASCII", {'a', 'b', ' ', '1'}},
        {"two and three bytes of UTF-8", {0xE9, 't', 0xE9, 0x80}},
        {"a byte the set does not map", {'a', 0x81, 'b', 0x8D}},
        {"codes above 255", {0x263A, 0x10041, 0xD800, 'x'}},
        {"tabs", {sdwhost::kTabCode, 'a', sdwhost::kTabCode}},
        {"nothing", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool quick : {true, false}) {
            sdwhost::LineCodes line(Windows1252());
            line.SetQuick(quick);
            AddAll(line, c.codes);
            std::string text;
            uint64_t unmapped = 0;
            for (char32_t code : c.codes) text += Expected(Windows1252(), code, unmapped);
            EXPECT_EQ(line.Text(), text);
            EXPECT_EQ(line.Count(), c.codes.size());
            EXPECT_EQ(line.Empty(), c.codes.empty());
            EXPECT_EQ(line.Unmapped(), unmapped);
        }
    }
}

TEST(LineCodesTest, ALongParagraphCountsAsItGrowsAndKeepsASpansShare) {
    std::vector<char32_t> codes;
    for (int i = 0; i < 20000; ++i)
        codes.push_back(i % 97 == 0   ? sdwhost::kTabCode
                        : i % 89 == 0 ? 0x263A
                                      : static_cast<char32_t>(0x20 + (i * 7) % 0xE0));
    sdwhost::LineCodes line(Windows1252());
    std::string text;
    uint64_t unmapped = 0;
    size_t spanFrom = 0;
    std::string spanText;
    for (size_t i = 0; i < codes.size(); ++i) {
        AddAll(line, {codes[i]});
        const std::string expected = Expected(Windows1252(), codes[i], unmapped);
        text += expected;
        if (i >= 12345) spanText += expected;
        if (i + 1 == 12345) spanFrom = line.Size();
        if (i % 1000 == 0) ASSERT_EQ(line.Count(), i + 1);  // counted in pieces
    }
    EXPECT_EQ(line.Text(), text);
    EXPECT_EQ(line.Text(spanFrom), spanText);
    EXPECT_EQ(line.Count(), codes.size());
    EXPECT_EQ(line.Unmapped(), unmapped);

    line.Clear();
    EXPECT_TRUE(line.Empty());
    EXPECT_EQ(line.Count(), 0u);
    EXPECT_EQ(line.Unmapped(), 0u);
    AddAll(line, {0xE9});
    EXPECT_EQ(line.Text(), "\u00E9");
    EXPECT_EQ(line.Count(), 1u);
}

// Every length of paragraph, around the counting's blocks of sixteen and
// rounds of sixty-four bytes, counts each of its characters once, whatever
// their UTF-8 lengths; tabs added inline count as one each, into a buffer
// that has to grow.
TEST(LineCodesTest, EveryLengthCountsItsCharacters) {
    const char32_t mixes[][4] = {{0x61, 0x62, 0x63, 0x64},         // one byte each
                                 {0xE9, 0x61, 0xFC, 0x20},         // some of two
                                 {0x80, 0x263A, 0xE9, 0x61},       // of three and two
                                 {0x263A, 0x263A, 0x2014, 0xE9}};  // mostly three
    for (const auto &mix : mixes) {
        for (size_t length = 0; length <= 300; ++length) {
            sdwhost::LineCodes line(Windows1252());
            std::string text;
            uint64_t unmapped = 0;
            for (size_t i = 0; i < length; ++i) {
                AddAll(line, {mix[i % 4]});
                text += Expected(Windows1252(), mix[i % 4], unmapped);
            }
            ASSERT_EQ(line.Text(), text) << length;
            ASSERT_EQ(line.Count(), length) << length;
        }
    }
    sdwhost::LineCodes line(Windows1252());
    std::string text;
    for (size_t i = 0; i < 5000; ++i) {
        if (i % 3 == 0) {
            line.AddTab();
            text += '\t';
        } else {
            AddAll(line, {0xE9});
            text += "\u00E9";
        }
    }
    EXPECT_EQ(line.Text(), text);
    EXPECT_EQ(line.Count(), 5000u);
}

}  // namespace
