// SPDX-License-Identifier: MIT
// Page and column breaks as sdwcat writes them: the corpus documents'
// breaks in the JSON's blocks (never more page breaks than the document
// counts pages), the class of the HTML element after each, none without
// extended delivery; and a builder-made document whose JSON, HTML (valid
// for html5lib) and Markdown are known exactly. Corpus documents are
// skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "tests/cli/output_checks.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/record_builder.h"
#include "tests/support/table_bodies.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::Count;
using sdwcattest::HtmlCheck;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;

struct Expected {
    size_t pages, columns;
    std::vector<std::string> after;  // the HTML of paragraphs after a break
};

// The breaks the documents' paragraphs are given: so31-testText1's
// "Col 2" begins a column and three paragraphs begin pages (two of them the
// first of a section); so5-echo's manual page begins on a page of its own;
// so5-xml-merge's "Overlaid" and "Result" begin columns.
const std::map<std::string, Expected> kCorpus = {
    {"so31-testText1.sdw",
     {3, 1, {"<p class=\"column-break\">Col 2</p>", "<p class=\"page-break\">text1</p>"}}},
    {"so5-echo.sdw", {1, 0, {"<p class=\"page-break\">UTF-8(7) "}}},
    {"so5-testAnchor.sdw", {1, 0, {}}},
    {"so5-xml-merge.sdw",
     {0,
      2,
      {"<p class=\"column-break\"><strong>Overlaid</strong></p>",
       "<p class=\"column-break\"><strong>Result</strong></p>"}}},
    {"so31-begrvw1.sdw", {0, 0, {}}},
    {"so31-rousseau.sdw", {0, 0, {}}},
    {"so4-Lutherreferat-handout.sdw", {0, 0, {}}},
    {"so4-go-oox-4.sdw", {0, 0, {}}},
    {"so5-go-oox-5.sdw", {0, 0, {}}},
    {"so5-SATZUNG.sdw", {0, 0, {}}},
    {"so5-telemarketing.sdw", {0, 0, {}}},
};

class CorpusBreaks : public sdwcattest::CorpusFixture {};

TEST_F(CorpusBreaks, TheBreaksAreThoseTheParagraphsAreGiven) {
    for (const std::string &file : files_) {
        const auto expected = kCorpus.find(fs::path(file).filename().string());
        if (expected == kCorpus.end()) continue;
        SCOPED_TRACE(file);
        const Expected &e = expected->second;
        ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file});
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(Count(json.out, "\"breakBefore\":\"page\""), e.pages);
        EXPECT_EQ(Count(json.out, "\"breakBefore\":\"column\""), e.columns);
        // Each page break begins a page the document counts.
        const std::string pages = "\"statistics\":{\"pages\":";
        const size_t at = json.out.find(pages);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GE(std::stoul(json.out.substr(at + pages.size())), e.pages + 1);

        ToolRun html = RunSdwcat({"--format", "html", "-q", file});
        EXPECT_EQ(Count(html.out, " class=\"page-break\">"), e.pages);
        EXPECT_EQ(Count(html.out, " class=\"column-break\">"), e.columns);
        for (const std::string &paragraph : e.after)
            EXPECT_TRUE(Contains(html.out, paragraph)) << paragraph;

        ToolRun classic = RunSdwcat({"--format", "jsonl", "--no-extended", "-q", file});
        EXPECT_FALSE(Contains(classic.out, "breakBefore"));
    }
}

// A document made here: a heading after a page break, a list item after a
// column break, a paragraph after a page break holding characters HTML
// escapes, and one of a break not known.
sdwfixture::Bytes BreakDocument() {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter4Lead);
    sdwtest::AppendNamePool(b, {{0x0800, "Standard"}, {0x080A, "Heading 1"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Begin('T').Raw({0x02, 0, 0}).Run("Before");
    b.End();
    b.Begin('T').Raw({0x02, 1, 0}).Run("Chapter");
    b.Begin('S').Begin('A').ShortBlock({0x06, 0x50, 0, 0}).Raw({4, 1}).End().End();
    b.End();
    b.Begin('T').Raw({0x13, 0, 0, 0}).Run("item");
    b.Begin('S').Begin('A').ShortBlock({0x06, 0x50, 1, 0}).U8(1).End().End();
    b.End();
    b.Begin('T').Raw({0x02, 0, 0}).Run("a <b> & \"c\"");
    b.Begin('S').Begin('A').ShortBlock({0x06, 0x50, 1, 0}).U8(4).End().End();
    b.End();
    b.Begin('T').Raw({0x02, 0, 0}).Run("after");
    b.Begin('S').Begin('A').ShortBlock({0x06, 0x50, 1, 0}).U8(5).End().End();
    b.End();
    b.End();
    b.EndRecord();
    return sdwfixture::DocumentWithBody(b.Build());
}

TEST(BuiltBreaks, TheJsonHtmlAndMarkdownOfAKnownDocument) {
    ScratchDir dir;
    const fs::path file = dir.Write("breaks.sdw", BreakDocument());
    ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Contains(json.out,
                         "{\"type\":\"heading\",\"paragraph\":1,\"style\":\"Heading 1\","
                         "\"level\":1,\"breakBefore\":\"page\"}"))
        << json.out;
    EXPECT_TRUE(Contains(json.out,
                         "{\"type\":\"listItem\",\"paragraph\":2,\"style\":\"Standard\","
                         "\"level\":1,\"list\":1,\"breakBefore\":\"column\"}"))
        << json.out;
    EXPECT_EQ(Count(json.out, "\"breakBefore\""), 3u) << json.out;

    ToolRun html = RunSdwcat({"--format", "html", "-q", file.string()});
    EXPECT_TRUE(Contains(html.out,
                         "<p>Before</p>\n<h1 class=\"page-break\">Chapter</h1>\n"
                         "<ul>\n<li class=\"column-break\">item</li>\n</ul>\n"
                         "<p class=\"page-break\">a &lt;b&gt; &amp; &quot;c&quot;</p>\n"
                         "<p>after</p>\n"))
        << html.out;
    const fs::path h = dir.Write("b.html", sdwfixture::Bytes(html.out.begin(), html.out.end()));
    const auto valid = HtmlCheck({"valid", h.string()});
    EXPECT_EQ(valid.first, 0) << valid.second;

    // Markdown has no breaks: the same blocks as without them.
    ToolRun markdown = RunSdwcat({"--format", "markdown", "-q", file.string()});
    EXPECT_TRUE(Contains(markdown.out,
                         "Before\n\n# Chapter\n\n- item\n\na \\<b\\> \\& \\\"c\\\"\n\nafter\n"))
        << markdown.out;
    const fs::path m =
        dir.Write("b.md", sdwfixture::Bytes(markdown.out.begin(), markdown.out.end()));
    const auto same = HtmlCheck({"same", h.string(), m.string()});
    EXPECT_EQ(same.first, 0) << same.second;

    ToolRun classic = RunSdwcat({"--format", "html", "--no-extended", "-q", file.string()});
    EXPECT_FALSE(Contains(classic.out, "-break")) << classic.out;
}

}  // namespace
