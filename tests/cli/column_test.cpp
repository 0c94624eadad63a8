// SPDX-License-Identifier: MIT
// Cells spanning columns as sdwcat writes them: the corpus documents' wide
// cells (so4-go-oox-4's and so5-go-oox-5's rows of one cell as wide as
// three) in the JSON's blocks and as colspan in the HTML; and a
// builder-made document whose JSON, HTML (valid for html5lib), Markdown
// (the same cells for cmark-gfm) are known exactly.
// Corpus documents are skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "tests/cli/output_checks.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/column_bodies.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::Count;
using sdwcattest::HtmlCheck;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;

TEST(CorpusColumns, TheWideCellsOfTheTablesSpanTheirColumns) {
    size_t seen = 0;
    for (const std::string &file : sdwcattest::CorpusFiles()) {
        const std::string name = fs::path(file).filename().string();
        SCOPED_TRACE(name);
        // Four tables of three columns, each with two rows of one cell.
        const size_t wide = name == "so4-go-oox-4.sdw" || name == "so5-go-oox-5.sdw" ? 8 : 0;
        if (wide) ++seen;
        ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file});
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(Count(json.out, "\"columns\":"), wide);
        EXPECT_EQ(Count(json.out, "{\"column\":0,\"columns\":3,"), wide);
        ToolRun html = RunSdwcat({"--format", "html", "-q", file});
        EXPECT_EQ(Count(html.out, "<td colspan=\"3\">"), wide);
        EXPECT_EQ(Count(html.out, "colspan"), wide);
        if (wide) EXPECT_TRUE(Contains(html.out, "<td colspan=\"3\">\n<p>Discussion: </p>"));
        ToolRun classic = RunSdwcat({"--format", "html", "--no-extended", "-q", file});
        EXPECT_FALSE(Contains(classic.out, "colspan"));
    }
    if (seen == 0) GTEST_SKIP() << "no corpus: set SDW_CORPUS to a directory of .sdw files";
}

TEST(BuiltColumns, TheJsonHtmlAndMarkdownOfAKnownDocument) {
    ScratchDir dir;
    const fs::path file =
        dir.Write("columns.sdw", sdwfixture::DocumentWithBody(sdwtest::ColumnBody()));
    ToolRun json = RunSdwcat({"--format", "jsonl", "-q", file.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Count(json.out, "\"columns\":"), 3u) << json.out;
    EXPECT_TRUE(Contains(json.out, "{\"cells\":[{\"column\":0,\"columns\":3,\"blocks\":"))
        << json.out;
    // "bc" after "a2": the second column, spanning two.
    EXPECT_TRUE(Contains(json.out,
                         "{\"column\":1,\"columns\":2,\"blocks\":[{\"type\":"
                         "\"paragraph\",\"paragraph\":6,"))
        << json.out;

    ToolRun html = RunSdwcat({"--format", "html", "-q", file.string()});
    EXPECT_TRUE(Contains(html.out, "<tr>\n<td colspan=\"3\">\n<p>wide</p>\n</td>\n</tr>\n"))
        << html.out;
    EXPECT_TRUE(Contains(html.out, "<td>\n<p>a2</p>\n</td>\n<td colspan=\"2\">\n<p>bc</p>\n"))
        << html.out;
    EXPECT_EQ(Count(html.out, "colspan"), 3u);
    const fs::path h = dir.Write("c.html", sdwfixture::Bytes(html.out.begin(), html.out.end()));
    const auto valid = HtmlCheck({"valid", h.string()});
    EXPECT_EQ(valid.first, 0) << valid.second;

    ToolRun markdown = RunSdwcat({"--format", "markdown", "-q", file.string()});
    EXPECT_TRUE(Contains(markdown.out,
                         "| a | b | c |\n| --- | --- | --- |\n| wide |  |  |\n"
                         "| a2 | bc |  |\n"))
        << markdown.out;
    const fs::path m =
        dir.Write("c.md", sdwfixture::Bytes(markdown.out.begin(), markdown.out.end()));
    const auto same = HtmlCheck({"same", h.string(), m.string()});
    EXPECT_EQ(same.first, 0) << same.second;
}

}  // namespace
