// SPDX-License-Identifier: MIT
// A property's characters go past the paragraph's text in its buffer while
// they can, and to a text of their own from the first that cannot: either
// way the property gets its whole text and the paragraph and its spans keep
// theirs, whatever comes inside the property (a code above 255, a byte the
// set does not map, a tab, a soft hyphen, a span, a part's change), and a
// property left out leaves nothing behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/charset.h"
#include "host/model_builder.h"
#include "sdwfilter.h"

namespace {

using sdwhost::ModelBuilder;

// The static is built on the first call and lives until the program ends, so a builder may hold
// the reference for as long as it likes.
const sdwhost::Charset &Windows1252() {
    static const sdwhost::Charset charset("windows-1252");
    return charset;
}

void Chars(ModelBuilder &builder, const std::u32string &codes) {
    for (char32_t code : codes) builder.Char(code);
}

// Paragraph "ab" + property + "cd": the events inside the property vary.
struct Case {
    const char *what;
    std::function<void(ModelBuilder &)> inside;
    std::string value;  // the title's text
    // Expected count for the whole document. The "ab" and "cd" around the property add nothing to
    // it, so it measures the inside events alone.
    uint64_t unmapped;
    uint64_t nonByte;
};

// Each case sends "ab", opens a title, plays its own events, closes the title and sends "cd".
// Since the paragraph must come out as "abcd" every time, a property character that leaked into
// it, or a paragraph character lost when the property's text moved elsewhere, shows up in the same
// checks.
TEST(ModelBuilderTest, APropertyGetsItsWholeTextAndTheParagraphKeepsItsOwn) {
    const Case cases[] = {
        {"bytes only", [](ModelBuilder &b) { Chars(b, U"Title 1"); }, "Title 1", 0, 0},
        {"nothing", [](ModelBuilder &) {}, "", 0, 0},
        {"an accented byte", [](ModelBuilder &b) { Chars(b, U"caf\u00E9"); }, "caf\u00E9", 0, 0},
        {"a code above 255",
         [](ModelBuilder &b) {
             Chars(b, U"x");
             // 0x263A does not fit in a byte. It is expected in the value as itself and counted
             // once in nonByteCodes, not in unmappedBytes. The "y" after it checks that bytes
             // following the slow character still reach the same text.
             b.Char(0x263A);
             Chars(b, U"y");
         },
         "x\u263Ay", 0, 1},
        {"a byte the set does not map",
         [](ModelBuilder &b) {
             Chars(b, U"x");
             // Here the code is a byte, but the set has no character for it: U+FFFD takes its
             // place in the value and unmappedBytes goes up by one, while nonByteCodes stays at 0.
             b.Char(0x81);
             Chars(b, U"y");
         },
         "x\uFFFDy", 1, 0},
        {"a tab and a soft hyphen",
         [](ModelBuilder &b) {
             Chars(b, U"x");
             // Expected back as a tab in the value, with neither counter touched.
             b.SpecialChar(1);
             Chars(b, U"y");
             b.SpecialChar(VW_SPECIAL_SOFT_HYPHEN);
             Chars(b, U"z");
         },
         "x\ty\u00ADz", 0, 0},
        {"a break, which a property does not take",
         [](ModelBuilder &b) {
             Chars(b, U"x");
             // The break must neither add to the title nor end the paragraph around it. If it
             // ended the paragraph, the model would hold "ab" and "cd" apart instead of one
             // "abcd".
             b.Break(VW_BREAK_PARAGRAPH);
             Chars(b, U"y");
         },
         "xy", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ModelBuilder builder(Windows1252());
        builder.EnterPart(sdwhost::DocumentPart::Body);
        Chars(builder, U"ab");
        builder.TagBegin(VW_TAG_PROPERTY, VW_PROP_TITLE);
        c.inside(builder);
        builder.TagEnd(VW_TAG_PROPERTY);
        Chars(builder, U"cd");
        builder.Break(VW_BREAK_PARAGRAPH);
        const sdwhost::DocumentModel model = builder.Finish();
        // An ASSERT, because properties[0] is read next and would be out of range on an empty
        // list. It leaves the whole test, so later cases do not run after a failure here.
        ASSERT_EQ(model.properties.size(), 1u);
        EXPECT_EQ(model.properties[0].value, c.value);
        EXPECT_EQ(model.paragraphs, std::vector<std::string>{"abcd"});
        // Only "abcd" counts: the characters of the property are left out of the total, and so is
        // the paragraph break.
        EXPECT_EQ(model.characters, 4u);
        EXPECT_EQ(model.unmappedBytes, c.unmapped);
        EXPECT_EQ(model.nonByteCodes, c.nonByte);
    }
}

// Both blocks start something else while the title is still open and already holds "T1". The title
// must go on collecting, and the new span or part must see the paragraph without the title's
// characters.
TEST(ModelBuilderTest, ASpanOrAPartBegunInsideAPropertyFindsTheParagraphAsItWas) {
    {
        SCOPED_TRACE("a span");
        ModelBuilder builder(Windows1252());
        builder.EnterPart(sdwhost::DocumentPart::Body);
        Chars(builder, U"ab");
        builder.TagBegin(VW_TAG_PROPERTY, VW_PROP_TITLE);
        Chars(builder, U"T1");
        // The text inside this span still belongs to the title, hence "T1T2T3". The span itself
        // gets no paragraphs, only an anchor in the paragraph around the property.
        builder.TagBegin(VW_TAG_EMBEDDED_TEXT, 7);
        Chars(builder, U"T2");
        builder.TagEnd(VW_TAG_EMBEDDED_TEXT);
        Chars(builder, U"T3");
        builder.TagEnd(VW_TAG_PROPERTY);
        Chars(builder, U"cd");
        builder.Break(VW_BREAK_PARAGRAPH);
        const sdwhost::DocumentModel model = builder.Finish();
        ASSERT_EQ(model.properties.size(), 1u);
        EXPECT_EQ(model.properties[0].value, "T1T2T3");
        EXPECT_EQ(model.paragraphs, std::vector<std::string>{"abcd"});
        ASSERT_EQ(model.spans.size(), 1u);
        EXPECT_TRUE(model.spans[0].paragraphs.empty());
        ASSERT_TRUE(model.spans[0].anchor);
        // The anchor stands after "ab", at 2. Had the two characters of "T1" been counted as part
        // of the paragraph, it would be 4.
        EXPECT_EQ(model.spans[0].anchor->offset, 2u);
    }
    {
        SCOPED_TRACE("the body after the page styles");
        ModelBuilder builder(Windows1252());
        // No part has been entered yet, and text sent at this point is expected among the page
        // style paragraphs.
        Chars(builder, U"head");
        builder.TagBegin(VW_TAG_PROPERTY, VW_PROP_TITLE);
        Chars(builder, U"T1");
        // The part changes with the title open. "head" must be closed off as a page style
        // paragraph without any Break, the title must keep "T1" and take "T2", and the body must
        // begin empty.
        builder.EnterPart(sdwhost::DocumentPart::Body);
        Chars(builder, U"T2");
        builder.TagEnd(VW_TAG_PROPERTY);
        Chars(builder, U"body");
        builder.Break(VW_BREAK_PARAGRAPH);
        const sdwhost::DocumentModel model = builder.Finish();
        ASSERT_EQ(model.properties.size(), 1u);
        EXPECT_EQ(model.properties[0].value, "T1T2");
        EXPECT_EQ(model.pageStyleParagraphs, std::vector<std::string>{"head"});
        EXPECT_EQ(model.paragraphs, std::vector<std::string>{"body"});
    }
}

TEST(ModelBuilderTest, APropertyLeftOutLeavesNothingAndTheNextOneItsText) {
    // Runs once with bytes only and once with a code above 255 in the dropped property, so that
    // text is discarded correctly from both places it can be kept in.
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "with a code above 255" : "bytes only");
        ModelBuilder builder(Windows1252());
        builder.EnterPart(sdwhost::DocumentPart::Body);
        Chars(builder, U"ab");
        // The last argument marks the property as one to leave out: its "gone" must appear neither
        // among the properties nor in the paragraph.
        builder.TagBegin(VW_TAG_PROPERTY, VW_PROP_SUBJECT, true);
        Chars(builder, U"gone");
        if (slow) builder.Char(0x263A);
        builder.TagBegin(VW_TAG_PROPERTY, VW_PROP_TITLE);  // ends the one before
        Chars(builder, U"kept");
        builder.TagEnd(VW_TAG_PROPERTY);
        Chars(builder, U"cd");
        // No Break comes before this, so Finish itself has to close the open paragraph for "abcd"
        // to be in the model.
        const sdwhost::DocumentModel model = builder.Finish();
        ASSERT_EQ(model.properties.size(), 1u);
        EXPECT_EQ(model.properties[0].id, static_cast<uint32_t>(VW_PROP_TITLE));
        EXPECT_EQ(model.properties[0].value, "kept");
        EXPECT_EQ(model.paragraphs, std::vector<std::string>{"abcd"});
    }
}

// Many properties one after the other, long and short, with and without a
// slow character: each text whole, none of it in the paragraph.
TEST(ModelBuilderTest, ManyPropertiesInAParagraphEachKeepTheirText) {
    ModelBuilder builder(Windows1252());
    builder.EnterPart(sdwhost::DocumentPart::Body);
    std::string paragraph;
    std::vector<std::string> values;
    for (int i = 0; i < 300; ++i) {
        Chars(builder, U"p");
        paragraph += 'p';
        builder.TagBegin(VW_TAG_PROPERTY, VW_PROP_TITLE);
        // Lengths run through 0 to 49 in a scattered order: i = 0 gives 0, i = 7 gives 49, i = 8
        // gives 56 % 50 = 6. Long texts are thus followed by short ones, and a remainder of an
        // earlier text would be noticed. The letter changes with each i for the same reason.
        std::string value(static_cast<size_t>(i * 7 % 50), static_cast<char>('a' + i % 26));
        for (char c : value) builder.Char(static_cast<unsigned char>(c));
        // At i = 0 the value is still empty, so the slow character is also tried as a property's
        // very first one.
        if (i % 5 == 0) {
            builder.Char(0x263A);
            value += "\u263A";
        }
        builder.TagEnd(VW_TAG_PROPERTY);
        values.push_back(value);
    }
    builder.Break(VW_BREAK_PARAGRAPH);
    const sdwhost::DocumentModel model = builder.Finish();
    ASSERT_EQ(model.properties.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(model.properties[i].value, values[i]);
    EXPECT_EQ(model.paragraphs, std::vector<std::string>{paragraph});
    EXPECT_EQ(model.characters, paragraph.size());
}

}  // namespace

namespace {

// Kinds by the thousand, most coming back: each paragraph's kind is found
// again and each kind is kept once, past every growth of the kinds' table.
TEST(ParagraphKindsTest, ManyKindsEachKeptOnceAndFoundAgain) {
    sdwhost::ParagraphKinds kinds;
    std::vector<sdwhost::ParagraphKind> given;
    for (uint64_t index = 0; index < 20000; ++index) {
        sdwhost::ParagraphKind kind;
        // 3001 is prime and does not divide 7919, so n takes every value from 0 to 3000 once
        // before repeating: 0, 1917, 833 and so on. In 20000 steps each value comes back at least
        // six times, far apart.
        const uint32_t n = static_cast<uint32_t>((index * 7919) % 3001);
        if (n % 3 != 0) kind.style = n;
        // Multiples of 7 get a level from 1 to 5, the others 0: n = 7 gives 1 + 2 = 3, n = 14
        // gives 1 + 4 = 5.
        kind.headingLevel = n % 7 == 0 ? 1 + n % 5 : 0;
        if (n % 11 == 0) kind.stretches.push_back({n, n + 3u, sdwhost::kEmphasisBold});
        if (index % 13 == 0) kind = {};  // plain
        sdwhost::AddParagraphKind(kinds, index, kind);
        given.push_back(kind);
    }
    // Looked up only after the last kind was added, so entries recorded early are checked after
    // all the growth that followed.
    for (uint64_t index = 0; index < given.size(); ++index)
        ASSERT_EQ(sdwhost::KindOfParagraph(kinds, index), given[index]) << index;
    // Starting b at a + 1 compares each pair once and no kind with itself.
    for (size_t a = 0; a < kinds.kinds.size(); ++a)
        for (size_t b = a + 1; b < kinds.kinds.size(); ++b)
            ASSERT_FALSE(kinds.kinds[a] == kinds.kinds[b]) << a << " " << b;
    // The 2000 values of n that 3 does not divide each bring a style of their own, so a smaller
    // table would mean that different kinds had been merged.
    EXPECT_GT(kinds.kinds.size(), 1000u);
}

}  // namespace
