// SPDX-License-Identifier: MIT
// Comments in the HTML: each as an aside right after the paragraph its mark
// stands in, with its author and date and a link back to the mark, left out
// of the notes at the end (whose items keep their numbers); the Markdown
// keeps them as footnotes, and both files are checked with html5lib and
// cmark-gfm.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "tests/cli/output_checks.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/sample_bodies.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::HtmlCheck;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;

TEST(CommentHtml, ACommentIsAnAsideAfterItsParagraph) {
    ScratchDir dir;
    const fs::path file =
        dir.Write("comment.sdw", sdwfixture::DocumentWithBody(sdwtest::CommentBody()));

    ToolRun html = RunSdwcat({"--format", "html", "-q", file.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_TRUE(Contains(html.out, "<sup><a href=\"#note-1\" id=\"note-ref-1\">1</a></sup>"))
        << html.out;
    EXPECT_TRUE(Contains(html.out,
                         "</p>\n<aside class=\"comment\" id=\"note-1\">\n"
                         "<p><a href=\"#note-ref-1\">\xE2\x86\xA9</a> Ada Author, "
                         "<time>2017-11-27</time></p>\n<p>the note</p>\n<p>second line</p>\n"
                         "</aside>\n<p>After</p>\n"))
        << html.out;
    // The footnote, the second note, keeps its number in the list.
    EXPECT_TRUE(
        Contains(html.out, "<ol>\n<li id=\"note-2\" value=\"2\"><p><a href=\"#note-ref-2\">"))
        << html.out;
    EXPECT_FALSE(Contains(html.out, "<li id=\"note-1\""));
    const fs::path h = dir.Write("c.html", sdwfixture::Bytes(html.out.begin(), html.out.end()));
    const auto valid = HtmlCheck({"valid", h.string()});
    EXPECT_EQ(valid.first, 0) << valid.second;

    ToolRun markdown = RunSdwcat({"--format", "markdown", "-q", file.string()});
    EXPECT_TRUE(Contains(markdown.out, "[^1]: the note\n")) << markdown.out;
    EXPECT_TRUE(Contains(markdown.out, "[^2]: The footnote\n")) << markdown.out;
    const fs::path m =
        dir.Write("c.md", sdwfixture::Bytes(markdown.out.begin(), markdown.out.end()));
    const auto same = HtmlCheck({"same", h.string(), m.string()});
    EXPECT_EQ(same.first, 0) << same.second;
}

}  // namespace
