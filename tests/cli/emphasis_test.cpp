// SPDX-License-Identifier: MIT
// Bold and italic as sdwcat writes them: the words the corpus documents'
// own character attributes and their paragraphs' styles set in bold or italic, found in the HTML's
// strong and em and in the Markdown as cmark-gfm renders it; none without
// extended delivery; and a builder-made document whose runs, HTML and
// Markdown are known exactly. Corpus documents are skipped when the corpus
// is absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "tests/cli/output_checks.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/record_builder.h"
#include "tests/support/style_sheet_builder.h"
#include "tests/support/table_bodies.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;

// The HTML rendering of a Markdown file by cmark-gfm; unsafe: with its
// inline HTML.
std::string RenderMarkdown(const fs::path &file, bool unsafe = false) {
    const std::string command = std::string("/usr/bin/cmark-gfm -e table -e footnotes ") +
                                (unsafe ? "--unsafe '" : "'") + file.string() + "' 2>&1";
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A word: a run of non-blank characters holding a letter or digit (ASCII,
// or a Latin-1 letter's UTF-8 lead byte 0xC3).
bool IsWord(const std::string &token) {
    for (unsigned char c : token)
        if (std::isalnum(c) || c == 0xC3) return true;
    return false;
}

// The words inside the elements named tag (strong or em) of html, in
// order, the entities of either HTML writer read as their characters.
std::vector<std::string> WordsIn(const std::string &html, const std::string &tag) {
    std::vector<std::string> words;
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const size_t from = at + open.size();
        const size_t to = html.find(close, from);
        if (to == std::string::npos) break;
        std::string inner = html.substr(from, to - from);
        std::string text;
        bool inTag = false;
        for (char c : inner) {
            if (c == '<') inTag = true;
            if (!inTag) text += c;
            if (c == '>') inTag = false;
        }
        for (const auto &[entity, character] : {std::pair<std::string, std::string>{"&#39;", "'"},
                                                {"&quot;", "\""},
                                                {"&lt;", "<"},
                                                {"&gt;", ">"},
                                                {"&amp;", "&"}})
            for (size_t e = text.find(entity); e != std::string::npos; e = text.find(entity, e))
                text.replace(e, entity.size(), character);
        std::istringstream in(text);
        for (std::string token; in >> token;)
            if (IsWord(token)) words.push_back(token);
    }
    return words;
}

std::string Joined(const std::vector<std::string> &words) {
    std::string text;
    for (const std::string &word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

struct Expected {
    size_t bold, italic;            // words found from the attributes and styles
    size_t issueBold, issueItalic;  // words an independent reading finds
    std::vector<std::string> boldTexts, italicTexts;
};

// What the documents' own attributes and their paragraphs' styles give
// (so4-go-oox-4's and -5's table headings, so31-begrvw1's header row and
// so4-Lutherreferat-handout's headings are bold by their styles). The rest
// of the words an independent reading finds stand in drawing objects (so5-
// testAnchor's) or differ in how words are told apart.
const std::map<std::string, Expected> kCorpus = {
    {"so31-begrvw1.sdw",
     {5,
      4,
      5,
      4,
      {"Begriffeverwaltung", "Feld Bedeutung Stellen Bemerkung"},
      {"Feld Bedeutung Stellen Bemerkung"}}},
    {"so31-rousseau.sdw", {2, 0, 2, 0, {"Demokratische Idee:"}, {}}},
    {"so31-testText1.sdw", {0, 0, 0, 0, {}, {}}},
    {"so4-Lutherreferat-handout.sdw",
     {49,
      15,
      51,
      15,
      {"Luther und Karl V. am Reichtag zu Worms 1521", "1. Allgemeines zum Wormser Reichstag",
       "Themenbereiche der Verhandlungen"},
      {"Luther und Karl V. am Reichtag zu Worms 1521", "Luther Müntzer Zwingli Calvin"}}},
    {"so4-go-oox-4.sdw", {35, 0, 35, 0, {"Num Topic Responsible Time"}, {}}},
    {"so5-go-oox-5.sdw", {35, 0, 35, 0, {"Num Topic Responsible Time"}, {}}},
    {"so5-SATZUNG.sdw", {58, 0, 61, 0, {}, {}}},
    {"so5-echo.sdw", {7, 0, 8, 0, {"GNOME Print Perl script UTF-8 Markus Kuhn"}, {}}},
    {"so5-telemarketing.sdw",
     {9,
      362,
      9,
      371,
      {"Die fünf Phasen eines telefonischen Verkaufsgespräches"},
      {"Hallo, guten Tag, hier spricht"}}},
    {"so5-testAnchor.sdw", {0, 0, 2, 0, {}, {}}},
    {"so5-xml-merge.sdw", {11, 0, 11, 0, {"User Interface described by XML", "Initial"}, {}}},
};

class CorpusEmphasis : public sdwcattest::CorpusFixture {};

TEST_F(CorpusEmphasis, TheWordsInBoldAndItalicAreThoseOfTheAttributesAndStyles) {
    for (const std::string &file : files_) {
        const auto expected = kCorpus.find(fs::path(file).filename().string());
        if (expected == kCorpus.end()) continue;
        SCOPED_TRACE(file);
        const Expected &e = expected->second;
        ToolRun html = RunSdwcat({"--format", "html", "-q", file});
        ASSERT_EQ(html.status, 0) << html.err;
        const std::vector<std::string> bold = WordsIn(html.out, "strong");
        const std::vector<std::string> italic = WordsIn(html.out, "em");
        EXPECT_EQ(bold.size(), e.bold) << Joined(bold);
        EXPECT_EQ(italic.size(), e.italic) << Joined(italic);
        EXPECT_LE(bold.size(), e.issueBold);
        EXPECT_LE(italic.size(), e.issueItalic);
        for (const std::string &words : e.boldTexts)
            EXPECT_TRUE(Contains(Joined(bold), words)) << words;
        for (const std::string &words : e.italicTexts)
            EXPECT_TRUE(Contains(Joined(italic), words)) << words;

        // The Markdown's emphasis, as a CommonMark reader reads it, is the
        // HTML's.
        ToolRun markdown = RunSdwcat({"--format", "markdown", "-q", file});
        ASSERT_EQ(markdown.status, 0) << markdown.err;
        ScratchDir dir;
        const fs::path m =
            dir.Write("d.md", sdwfixture::Bytes(markdown.out.begin(), markdown.out.end()));
        const std::string rendered = RenderMarkdown(m);
        EXPECT_EQ(Joined(WordsIn(rendered, "strong")), Joined(bold));
        EXPECT_EQ(Joined(WordsIn(rendered, "em")), Joined(italic));

        ToolRun classic = RunSdwcat({"--format", "html", "--no-extended", "-q", file});
        EXPECT_FALSE(Contains(classic.out, "<strong>"));
        EXPECT_FALSE(Contains(classic.out, "<em>"));
    }
}

// A document made here: a bold paragraph, one with a bold word and an
// italic one, one whose italic stretch holds a character Markdown escapes,
// one with an underlined word (and one of underline kind 0, not shown), and
// one bold and underlined by its style "Strong line" (whose parent
// "Heavy" gives the bold), but for a word its own attribute sets upright.
sdwfixture::Bytes EmphasisDocument() {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    sdwtest::AppendNamePool(b, {{0x0800, "Standard"}, {0xFFFF, "Strong line"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Begin('T').Raw({0x02, 0, 0}).Run("All <bold>");
    b.Begin('S').Begin('A').ShortBlock({0x0E, 0x10, 0, 0}).U8(8).End().End();
    b.End();
    b.Begin('T').Raw({0x02, 0, 0}).Run("one two three");
    b.Begin('A').ShortBlock({0x0E, 0x10, 0, 0, 4, 0, 8, 0}).U8(8).End();
    b.Begin('A').ShortBlock({0x0A, 0x10, 0, 0, 8, 0, 13, 0}).U8(2).End();
    b.End();
    b.Begin('T').Raw({0x02, 0, 0}).Run("say *this*, please");
    b.Begin('A').ShortBlock({0x0A, 0x10, 0, 0, 4, 0, 11, 0}).U8(2).End();
    b.End();
    b.Begin('T').Raw({0x02, 0, 0}).Run("a line under not here");
    b.Begin('A').ShortBlock({0x0D, 0x10, 0, 0, 7, 0, 12, 0}).U8(1).End();
    b.Begin('A').ShortBlock({0x0D, 0x10, 0, 0, 13, 0, 16, 0}).U8(0).End();
    b.End();
    b.Begin('T').Raw({0x02, 1, 0}).Run("styled but plain");
    b.Begin('A').ShortBlock({0x0E, 0x10, 0, 0, 11, 0, 16, 0}).U8(5).End();
    b.End();
    b.End();
    b.EndRecord();
    std::vector<sdwfixture::NamedStream> streams = sdwfixture::StreamsWithBody(b.Build());
    streams.push_back({"SfxStyleSheets", sdwtest::StyleSheetStream({
                                             {"Standard", "", 2, {}, 0x0800},
                                             {"Heavy", "Standard", 2, {{0x0F, {8}}}},
                                             {"Strong line", "Heavy", 2, {{0x0E, {1}}}},
                                         })});
    return sdwfixture::BuildOle2(streams);
}

TEST(BuiltEmphasis, TheRunsHtmlAndMarkdownOfAKnownDocument) {
    ScratchDir dir;
    const fs::path file = dir.Write("emphasis.sdw", EmphasisDocument());
    ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Contains(json.out, "\"runs\":[{\"start\":0,\"end\":10,\"bold\":true}]"))
        << json.out;
    EXPECT_TRUE(Contains(json.out,
                         "\"runs\":[{\"start\":4,\"end\":8,\"bold\":true},"
                         "{\"start\":8,\"end\":13,\"italic\":true}]"))
        << json.out;
    EXPECT_TRUE(Contains(json.out, "\"paragraphs\":[\"All <bold>\",\"one two three\","))
        << json.out;
    EXPECT_TRUE(Contains(json.out, "\"runs\":[{\"start\":7,\"end\":12,\"underline\":true}]"))
        << json.out;
    EXPECT_TRUE(Contains(json.out,
                         "\"runs\":[{\"start\":0,\"end\":11,\"bold\":true,\"underline\":true},"
                         "{\"start\":11,\"end\":16,\"underline\":true}]"))
        << json.out;

    ToolRun html = RunSdwcat({"--format", "html", "-q", file.string()});
    EXPECT_TRUE(Contains(html.out, "<p><strong>All &lt;bold&gt;</strong></p>\n")) << html.out;
    EXPECT_TRUE(Contains(html.out, "<p>one <strong>two</strong> <em>three</em></p>\n")) << html.out;
    EXPECT_TRUE(Contains(html.out, "<p>say <em>*this*,</em> please</p>\n")) << html.out;
    EXPECT_TRUE(Contains(html.out, "<p>a line <u>under</u> not here</p>\n")) << html.out;
    const fs::path h = dir.Write("e.html", sdwfixture::Bytes(html.out.begin(), html.out.end()));
    const auto valid = sdwcattest::HtmlCheck({"valid", h.string()});
    EXPECT_EQ(valid.first, 0) << valid.second;
    EXPECT_TRUE(Contains(html.out, "<p><strong><u>styled but</u></strong> <u>plain</u></p>\n"))
        << html.out;

    ToolRun markdown = RunSdwcat({"--format", "markdown", "-q", file.string()});
    EXPECT_TRUE(Contains(markdown.out, "**All \\<bold\\>**\n")) << markdown.out;
    EXPECT_TRUE(Contains(markdown.out, "one **two** *three*\n")) << markdown.out;
    EXPECT_TRUE(Contains(markdown.out, "say *\\*this\\*\\,* please\n")) << markdown.out;
    EXPECT_TRUE(Contains(markdown.out, "a line <u>under</u> not here\n")) << markdown.out;
    EXPECT_TRUE(Contains(markdown.out, "<u>**styled but**</u> <u>plain</u>\n")) << markdown.out;
    const fs::path m =
        dir.Write("e.md", sdwfixture::Bytes(markdown.out.begin(), markdown.out.end()));
    const std::string rendered = RenderMarkdown(m);
    EXPECT_TRUE(Contains(rendered, "<p>say <em>*this*,</em> please</p>")) << rendered;
    EXPECT_TRUE(Contains(rendered, "<p>one <strong>two</strong> <em>three</em></p>")) << rendered;
    // Underline is inline HTML to CommonMark: rendered with it, the same u.
    const std::string unsafe = RenderMarkdown(m, true);
    EXPECT_TRUE(Contains(unsafe, "<p>a line <u>under</u> not here</p>")) << unsafe;
    EXPECT_TRUE(Contains(unsafe, "<p><u><strong>styled but</strong></u> <u>plain</u></p>"))
        << unsafe;

    ToolRun classic = RunSdwcat({"--format", "jsonl", "--no-extended", "-q", file.string()});
    EXPECT_FALSE(Contains(classic.out, "\"runs\"")) << classic.out;
}

}  // namespace
