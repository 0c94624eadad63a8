// SPDX-License-Identifier: MIT
// The document's structure as sdwcat writes it: the corpus documents' tables,
// headings and list items in the JSON's blocks and in the HTML, every HTML
// file valid for a strict HTML5 parser (html5lib), every Markdown file
// rendered by cmark-gfm to the same blocks as the HTML, and a builder-made
// document whose blocks, text and escaping are known exactly. Corpus
// documents are skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "tests/cli/output_checks.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/list_bodies.h"
#include "tests/support/record_builder.h"
#include "tests/support/sample_bodies.h"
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
    size_t tables, rows, cells, headings, listItems, numberedLists, bulletedLists;
};

// What the documents hold, by an independent reading: tables, rows, cells,
// headings, list items, numbered and bulleted lists (the handout's 47
// items in 8 lists with the 3 of its text frame, a list of their own, in
// the frame's span's blocks and the HTML's aside).
const std::map<std::string, Expected> kCorpus = {
    {"so31-begrvw1.sdw", {1, 42, 210, 0, 0, 0, 0}},
    {"so31-rousseau.sdw", {0, 0, 0, 0, 0, 0, 0}},
    {"so31-testText1.sdw", {0, 0, 0, 0, 11, 7, 0}},
    {"so4-Lutherreferat-handout.sdw", {0, 0, 0, 5, 47, 0, 8}},
    {"so4-go-oox-4.sdw", {11, 32, 74, 0, 0, 0, 0}},
    {"so5-go-oox-5.sdw", {11, 32, 74, 0, 0, 0, 0}},
    {"so5-SATZUNG.sdw", {0, 0, 0, 0, 34, 11, 0}},
    {"so5-echo.sdw", {0, 0, 0, 0, 7, 0, 1}},
    {"so5-telemarketing.sdw", {0, 0, 0, 0, 22, 7, 3}},
};

class CorpusStructure : public sdwcattest::CorpusFixture {};

TEST_F(CorpusStructure, TablesHeadingsAndListItemsAreWhereTheDocumentsHaveThem) {
    for (const std::string &file : files_) {
        const auto expected = kCorpus.find(fs::path(file).filename().string());
        if (expected == kCorpus.end()) continue;
        SCOPED_TRACE(file);
        ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file});
        ASSERT_EQ(json.status, 0) << json.err;
        const Expected &e = expected->second;
        EXPECT_EQ(Count(json.out, "{\"type\":\"table\""), e.tables);
        EXPECT_EQ(Count(json.out, "{\"cells\":"), e.rows);
        EXPECT_EQ(Count(json.out, "{\"column\":"), e.cells);
        EXPECT_EQ(Count(json.out, "{\"type\":\"heading\""), e.headings);
        EXPECT_EQ(Count(json.out, "{\"type\":\"listItem\""), e.listItems);
        ScratchDir out;
        const std::string written = RunSdwcat({"--format", "html", "-q", file}).out;
        const fs::path html =
            out.Write("document.html", sdwfixture::Bytes(written.begin(), written.end()));
        const auto [status, counts] = HtmlCheck({"count", html.string()});
        ASSERT_EQ(status, 0) << counts;
        EXPECT_TRUE(Contains(
            counts, "table=" + std::to_string(e.tables) + " tr=" + std::to_string(e.rows) +
                        " td=" + std::to_string(e.cells) + " h=" + std::to_string(e.headings)))
            << counts;
        // The lists as HTML nests them: a level skipped is a list of its own.
        EXPECT_TRUE(Contains(counts, " ol=" + std::to_string(e.numberedLists) +
                                         " ul=" + std::to_string(e.bulletedLists)))
            << counts;
    }
}

TEST_F(CorpusStructure, EveryHtmlIsValidAndItsMarkdownRendersToTheSameBlocks) {
    for (const char *extended : {"--extended", "--no-extended"}) {
        for (const std::string &file : files_) {
            SCOPED_TRACE(file + " " + extended);
            ScratchDir out;
            ToolRun html = RunSdwcat({"--format", "html", extended, "-q", file});
            ToolRun markdown = RunSdwcat({"--format", "markdown", extended, "-q", file});
            ASSERT_EQ(html.status, 0) << html.err;
            ASSERT_EQ(markdown.status, 0) << markdown.err;
            const fs::path h =
                out.Write("d.html", sdwfixture::Bytes(html.out.begin(), html.out.end()));
            const fs::path m =
                out.Write("d.md", sdwfixture::Bytes(markdown.out.begin(), markdown.out.end()));
            const auto valid = HtmlCheck({"valid", h.string()});
            EXPECT_EQ(valid.first, 0) << valid.second;
            const auto same = HtmlCheck({"same", h.string(), m.string()});
            EXPECT_EQ(same.first, 0) << same.second;
        }
    }
}

// The corpus documents' sections, by name, in the JSON.
TEST_F(CorpusStructure, SectionsAreNamedInTheJson) {
    const std::map<std::string, std::vector<std::string>> kSections = {
        {"so31-testText1.sdw", {"section1", "section2"}},
        {"so5-echo.sdw", {"Section1"}},
        {"so5-xml-merge.sdw", {"Section1"}},
        {"so4-go-oox-4.sdw", {}},
    };
    for (const std::string &file : files_) {
        const auto expected = kSections.find(fs::path(file).filename().string());
        if (expected == kSections.end()) continue;
        SCOPED_TRACE(file);
        ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file});
        EXPECT_EQ(Count(json.out, "\"firstParagraph\":"), expected->second.size());
        for (const std::string &name : expected->second)
            EXPECT_TRUE(Contains(json.out, "{\"name\":\"" + name + "\",\"level\":1,")) << name;
        ToolRun html = RunSdwcat({"--format", "html", "-q", file});
        EXPECT_EQ(Count(html.out, "<section>\n"), expected->second.size());
    }
}

TEST_F(CorpusStructure, ATablesRowIsALineOfTheText) {
    for (const std::string &file : files_) {
        if (fs::path(file).filename() != "so31-begrvw1.sdw") continue;
        ToolRun text = RunSdwcat({"-q", file});
        EXPECT_TRUE(Contains(text.out, "\n\tFeld\tBedeutung\tStellen\tBemerkung\n")) << text.out;
        ToolRun classic = RunSdwcat({"--no-extended", "-q", file});
        EXPECT_FALSE(Contains(classic.out, "\tFeld\tBedeutung"));
    }
}

// A document made here: a heading, a numbered list (from 2, a nested one
// lettered), a table with a table in a cell,
// and texts full of characters HTML and Markdown give a meaning.
sdwfixture::Bytes StructuredDocument() {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter4Lead);
    sdwtest::AppendNamePool(b, {{0x0800, "Standard"}, {0x080A, "Heading 1"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Begin('T').Raw({0x24, 1, 0, 0xFE, 0xFF}).Run("Title <b> & \"q\"").End();
    b.Begin('T').Raw({0x35, 0, 0, 0, 0xFE, 0xFF}).Run("*not emphasis* [x](y)");
    sdwtest::AppendRule(b, {{0, 4, 2, "", "."}, {1, 1, 1, "", ")"}});  // "2." and "a)"
    b.End();
    b.Begin('T').Raw({0x35, 0, 0, 1, 0xFE, 0xFF}).Run("# not a heading | pipe").End();
    b.Begin('T').Raw({0x24, 0, 0, 0xFE, 0xFF}).Run("    four spaces `code`").End();
    sdwtest::AppendTableOf(
        b, {{sdwtest::CellContent{{"A1"}, {}}, sdwtest::CellContent{{"B1 | x"}, {}}},
            {sdwtest::CellContent{{"A2"}, {}}, sdwtest::CellContent{{"B2", "more"}, {{"inner"}}}}});
    b.Begin('T').Raw({0x24, 0, 0, 0xFE, 0xFF}).Run("1. After").End();
    b.End();
    b.EndRecord();
    return sdwfixture::DocumentWithBody(b.Build());
}

TEST(BuiltStructure, TheBlocksTextHtmlAndMarkdownOfAKnownDocument) {
    ScratchDir dir;
    const fs::path file = dir.Write("structured.sdw", StructuredDocument());
    ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto p = [](int index, const char *type, const char *style, int level,
                      const std::string &list = "") {
        std::string block = std::string("{\"type\":\"") + type +
                            "\",\"paragraph\":" + std::to_string(index) + ",\"style\":" + style;
        if (level) block += ",\"level\":" + std::to_string(level);
        return block + list + "}";
    };
    const std::string cell = "{\"column\":";
    EXPECT_TRUE(Contains(
        json.out,
        "\"blocks\":[" + p(0, "heading", "\"Heading 1\"", 1) + "," +
            p(1, "listItem", "\"Standard\"", 1,
              ",\"list\":1,\"kind\":\"numbered\",\"number\":2,"
              "\"format\":\"1\",\"label\":\"2.\"") +
            "," +
            p(2, "listItem", "\"Standard\"", 2,
              ",\"list\":1,\"kind\":\"numbered\",\"number\":1,\"format\":\"a\",\"label\":\"a)\"") +
            "," + p(3, "paragraph", "\"Standard\"", 0) +
            ",{\"type\":\"table\",\"level\":1,\"rows\":[{\"cells\":[" + cell + "0,\"blocks\":[" +
            p(4, "paragraph", "null", 0) + "]}," + cell + "1,\"blocks\":[" +
            p(5, "paragraph", "null", 0) + "]}]},{\"cells\":[" + cell + "0,\"blocks\":[" +
            p(6, "paragraph", "null", 0) + "]}," + cell + "1,\"blocks\":[" +
            p(7, "paragraph", "null", 0) + "," + p(8, "paragraph", "null", 0) +
            ",{\"type\":\"table\",\"level\":2,\"rows\":[{\"cells\":[" + cell + "0,\"blocks\":[" +
            p(9, "paragraph", "null", 0) + "]}]}]}]}]}]}," + p(10, "paragraph", "\"Standard\"", 0) +
            "]"))
        << json.out;

    ToolRun text = RunSdwcat({"-q", "--no-page-styles", file.string()});
    EXPECT_EQ(text.out,
              "Title <b> & \"q\"\n2. *not emphasis* [x](y)\na) # not a heading | pipe\n"
              "    four spaces `code`\nA1\tB1 | x\nA2\tB2 more inner\n1. After\n");

    ToolRun html = RunSdwcat({"--format", "html", "-q", file.string()});
    ToolRun markdown = RunSdwcat({"--format", "markdown", "-q", file.string()});
    const fs::path h = dir.Write("s.html", sdwfixture::Bytes(html.out.begin(), html.out.end()));
    const fs::path m =
        dir.Write("s.md", sdwfixture::Bytes(markdown.out.begin(), markdown.out.end()));
    EXPECT_EQ(HtmlCheck({"valid", h.string()}).first, 0) << html.out;
    EXPECT_TRUE(Contains(html.out, "<h1>Title &lt;b&gt; &amp; &quot;q&quot;</h1>")) << html.out;
    EXPECT_TRUE(Contains(html.out,
                         "<ol start=\"2\">\n<li>*not emphasis* [x](y)<ol type=\"a\">\n"
                         "<li># not a heading"))
        << html.out;
    EXPECT_TRUE(Contains(html.out, "<td>\n<p>B2</p>\n<p>more</p>\n<table>\n<tr>\n<td>\n<p>inner"))
        << html.out;
    // Rendered, the Markdown has the HTML's blocks with the very same texts:
    // no character of them was read as markup.
    const auto same = HtmlCheck({"same", h.string(), m.string()});
    EXPECT_EQ(same.first, 0) << same.second << markdown.out;
    EXPECT_TRUE(Contains(markdown.out, "2. \\*not emphasis\\* \\[x\\]\\(y\\)\n   1. \\# not"))
        << markdown.out;
    EXPECT_TRUE(Contains(markdown.out, "| A1 | B1 \\| x |\n| --- | --- |\n| A2 | B2 more inner |"))
        << markdown.out;
}

// The JSON without the whitespace outside its strings.
std::string Compact(const std::string &json) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size()) out += json[++i];
            if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n') {
            out += c;
        }
    }
    return out;
}

// Where a line of indented JSON is not indented by two spaces for each
// bracket open before it (one fewer before a closing one); empty if none.
std::string MisIndented(const std::string &json) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') ++i;
            if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        if (c != '\n' || i + 1 >= json.size()) continue;
        size_t spaces = 0;
        while (i + 1 + spaces < json.size() && json[i + 1 + spaces] == ' ') ++spaces;
        const char next = i + 1 + spaces < json.size() ? json[i + 1 + spaces] : '\0';
        const int want = 2 * (depth - (next == '}' || next == ']' ? 1 : 0));
        if (depth > 0 && static_cast<int>(spaces) != want)
            return json.substr(i + 1, std::min<size_t>(80, json.size() - i - 1));
    }
    return {};
}

// The blocks repeat a paragraph's object for others of its kind: in the
// indented layout only where the tables around it are as deep.
TEST(BuiltStructure, TheIndentedJsonIsTheLineJsonLaidOutByDepth) {
    ScratchDir dir;
    const fs::path file = dir.Write("structured.sdw", StructuredDocument());
    ToolRun line = RunSdwcat({"--format", "jsonl", "-q", file.string()});
    ToolRun indented = RunSdwcat({"--format", "json", "-q", file.string()});
    ASSERT_EQ(line.status, 0) << line.err;
    ASSERT_EQ(indented.status, 0) << indented.err;
    EXPECT_EQ(Compact(indented.out), Compact(line.out));
    EXPECT_EQ(MisIndented(indented.out), "");
    EXPECT_TRUE(Contains(indented.out, "\"level\": 2"));  // the table in a cell
}

TEST_F(CorpusStructure, TheIndentedJsonIsTheLineJsonLaidOutByDepth) {
    for (const std::string &file : files_) {
        SCOPED_TRACE(file);
        ToolRun line = RunSdwcat({"--format", "jsonl", "-q", file});
        ToolRun indented = RunSdwcat({"--format", "json", "-q", file});
        EXPECT_EQ(Compact(indented.out), Compact(line.out));
        EXPECT_EQ(MisIndented(indented.out), "");
    }
}

// A document made here with list items, a heading and emphasis in its text
// frames (tests/support/list_bodies.h: FrameListBody).
sdwfixture::Bytes FrameDocument() {
    sdwfixture::WriterDocument document;
    std::vector<sdwfixture::NamedStream> streams = sdwfixture::Streams(document);
    for (sdwfixture::NamedStream &stream : streams)
        if (stream.name == "StarWriterDocument") stream.bytes = sdwtest::FrameListBody();
    return sdwfixture::BuildOle2(streams);
}

TEST(BuiltStructure, ATextFramesParagraphsHaveTheirKindsListsAndEmphasis) {
    ScratchDir dir;
    const fs::path file = dir.Write("frame.sdw", FrameDocument());
    ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    // The frame's span names its paragraphs in blocks of its own; its list
    // is numbered among the body's.
    EXPECT_TRUE(
        Contains(json.out,
                 "\"paragraphs\":[\"Frame <heading>\",\"Frame item\",\"one bold word\"],"
                 "\"blocks\":[{\"type\":\"heading\",\"paragraph\":0,\"style\":"
                 "\"Heading 1\",\"level\":1},{\"type\":\"listItem\",\"paragraph\":1,"
                 "\"style\":\"Standard\",\"level\":1,\"list\":1,\"kind\":\"bulleted\","
                 "\"label\":\"\u2022\"},{\"type\":\"paragraph\",\"paragraph\":2,"
                 "\"style\":\"Standard\",\"runs\":[{\"start\":4,\"end\":8,\"bold\":true}]}]"))
        << json.out;
    EXPECT_TRUE(Contains(json.out,
                         "\"blocks\":[{\"type\":\"listItem\",\"paragraph\":0,\"style\":"
                         "\"Standard\",\"level\":1,\"list\":2,\"kind\":\"numbered\""))
        << json.out;
    // The frame in "Second" holds a list of its own; "Third" goes on with
    // the body's.
    EXPECT_TRUE(Contains(json.out,
                         "\"paragraphs\":[\"Inner item\"],\"blocks\":[{\"type\":\"listItem\","
                         "\"paragraph\":0,\"style\":\"Standard\",\"level\":1,\"list\":3,"))
        << json.out;
    EXPECT_TRUE(Contains(json.out,
                         "{\"type\":\"listItem\",\"paragraph\":2,\"style\":\"Standard\","
                         "\"level\":1,\"list\":2,\"kind\":\"numbered\",\"number\":3,"))
        << json.out;

    ToolRun text = RunSdwcat({"-q", "--no-page-styles", file.string()});
    EXPECT_EQ(text.out,
              "Frame <heading>\n\u2022 Frame item\none bold word\n1. Body item\n2. Second\n"
              "\u2022 Inner item\n3. Third\nAfter\n");

    ToolRun html = RunSdwcat({"--format", "html", "-q", file.string()});
    EXPECT_TRUE(Contains(html.out,
                         "<aside>\n<h1>Frame &lt;heading&gt;</h1>\n<ul>\n<li>Frame item</li>\n"
                         "</ul>\n<p>one <strong>bold</strong> word</p>\n</aside>\n<ol>\n"
                         "<li>Body item</li>\n<li>Second</li>\n</ol>\n<aside>\n<ul>\n"
                         "<li>Inner item</li>\n</ul>\n</aside>\n<ol start=\"3\">\n<li>Third</li>\n"
                         "</ol>\n<p>After</p>"))
        << html.out;
    ToolRun markdown = RunSdwcat({"--format", "markdown", "-q", file.string()});
    EXPECT_TRUE(Contains(markdown.out,
                         "# Frame \\<heading\\>\n\n- Frame item\n\none **bold** word\n\n"
                         "1. Body item\n"))
        << markdown.out;
    const fs::path h = dir.Write("f.html", sdwfixture::Bytes(html.out.begin(), html.out.end()));
    const fs::path m =
        dir.Write("f.md", sdwfixture::Bytes(markdown.out.begin(), markdown.out.end()));
    EXPECT_EQ(HtmlCheck({"valid", h.string()}).first, 0) << html.out;
    const auto same = HtmlCheck({"same", h.string(), m.string()});
    EXPECT_EQ(same.first, 0) << same.second << markdown.out;

    // Without extended delivery the frame is not read at all.
    ToolRun classic = RunSdwcat({"--format", "jsonl", "--no-extended", "-q", file.string()});
    EXPECT_FALSE(Contains(classic.out, "Frame item")) << classic.out;
}

}  // namespace
