// SPDX-License-Identifier: MIT
// Pictures in the HTML: each of a document's pictures as a figure named by
// its caption at the end of the body, and with --pictures DIR an img whose
// address (DIR percent-encoded, then escaped) names the file written; the
// file valid for html5lib. Corpus documents are skipped when the corpus is
// absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "tests/cli/output_checks.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::Count;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;

std::string CorpusFile(const std::string &name) {
    for (const std::string &file : sdwcattest::CorpusFiles())
        if (fs::path(file).filename() == name) return file;
    return {};
}

TEST(CorpusFigures, EachPictureIsAFigureAndAWrittenOneAnImage) {
    const struct {
        const char *file;
        size_t pictures;
        const char *first;      // its name
        const char *extension;  // of the files written
    } cases[] = {
        {"so5-testAnchor.sdw", 15, "Pic0012D22F", "gif"},
        {"so4-go-oox-4.sdw", 3, "PicBFFFC7E4", "bmp"},
    };
    for (const auto &c : cases) {
        const std::string file = CorpusFile(c.file);
        if (file.empty()) GTEST_SKIP() << "no corpus file " << c.file;
        SCOPED_TRACE(c.file);
        const std::string stem = fs::path(c.file).stem().string();
        ScratchDir dir;
        const std::string html = RunSdwcat({"--format", "html", "-q", file}).out;
        EXPECT_EQ(Count(html, "<figure>"), c.pictures);
        EXPECT_TRUE(Contains(
            html, std::string("<figure><figcaption>") + c.first + "</figcaption></figure>\n"));
        EXPECT_FALSE(Contains(html, "<img"));
        EXPECT_TRUE(Contains(html, "</section>\n</main>\n"));

        // A directory whose name URLs and HTML give a meaning to.
        const fs::path pictures = dir.Path() / "my <pictures> & more";
        const std::string written =
            RunSdwcat({"--format", "html", "-q", "--pictures", pictures.string(), file}).out;
        EXPECT_EQ(Count(written, "<img src=\""), c.pictures);
        const std::string name = stem + "-" + c.first + "." + c.extension;
        EXPECT_TRUE(fs::is_regular_file(pictures / name)) << name;
        std::string encoded;
        for (char ch : pictures.string()) {
            if (ch == ' ')
                encoded += "%20";
            else if (ch == '<')
                encoded += "%3C";
            else if (ch == '>')
                encoded += "%3E";
            else if (ch == '&')
                encoded += "%26";
            else
                encoded += ch;
        }
        EXPECT_TRUE(Contains(written, "<figure><img src=\"" + encoded + "/" + name + "\" alt=\"" +
                                          c.first + "\"><figcaption>" + c.first +
                                          "</figcaption></figure>\n"))
            << written;
        const fs::path h = dir.Write("d.html", sdwfixture::Bytes(written.begin(), written.end()));
        const auto [status, problems] = sdwcattest::HtmlCheck({"valid", h.string()});
        EXPECT_EQ(status, 0) << problems;

        const std::string classic =
            RunSdwcat({"--format", "html", "--no-extended", "-q", file}).out;
        EXPECT_FALSE(Contains(classic, "<figure>"));
    }
}

}  // namespace
