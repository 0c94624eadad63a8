// SPDX-License-Identifier: MIT
// Every document of the corpus of real StarOffice Writer files ($SDW_CORPUS,
// else ../shared/corpus) converts in every format, the same way whether the
// body is read whole or one paragraph per call, and whether one or eight
// documents are converted at a time. Skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::CorpusFiles;
using sdwcattest::Lines;
using sdwcattest::RunSdwcat;
using sdwcattest::ToolRun;

// The calls of VwStreamRead are the one thing reading per paragraph changes.
std::string WithoutReadCalls(const std::string &trace) {
    std::string kept;
    for (const std::string &line : Lines(trace))
        if (line != "call VwStreamRead" && !line.starts_with("status VwStreamRead "))
            kept += line + "\n";
    return kept;
}

class CorpusTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        files_ = CorpusFiles();
        if (files_.empty())
            GTEST_SKIP() << "no corpus: set SDW_CORPUS to a directory of .sdw files";
    }

    ToolRun Run(std::vector<std::string> options) {
        options.push_back(std::string("--format=") + GetParam());
        options.insert(options.end(), files_.begin(), files_.end());
        return RunSdwcat(options);
    }

    std::vector<std::string> files_;
};

TEST_P(CorpusTest, ConvertsAlikeWithAnyJobsAndReadingPerParagraph) {
    ToolRun one = Run({"--jobs", "1"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(Contains(one.err, std::to_string(files_.size()) + " documents, 0 failed"))
        << one.err;
    EXPECT_FALSE(one.out.empty());
    ToolRun eight = Run({"--jobs", "8"});
    EXPECT_EQ(eight.status, 0);
    EXPECT_EQ(eight.out, one.out);
    ToolRun stepped = Run({"--jobs", "8", "--stop-every-paragraph"});
    EXPECT_EQ(stepped.status, 0);
    if (std::string(GetParam()) == "trace") {
        EXPECT_EQ(WithoutReadCalls(stepped.out), WithoutReadCalls(one.out));
        EXPECT_FALSE(Contains(one.out, "OutChar 65535")) << "a stream was read past its end";
    } else {
        EXPECT_EQ(stepped.out, one.out);
    }
}

// The reader's buffer size decides only how the filter asks the host for
// bytes, never what it delivers.
TEST_P(CorpusTest, ConvertsAlikeWithAnyReadBufferSize) {
    ToolRun usual = Run({});
    ASSERT_EQ(usual.status, 0) << usual.err;
    for (const char *kib : {"1", "64"}) {
        ToolRun other = Run({"--buffer-kib", kib});
        EXPECT_EQ(other.status, 0) << kib;
        EXPECT_EQ(other.out, usual.out) << "--buffer-kib " << kib;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CorpusTest, ::testing::Values("text", "json", "jsonl", "trace"));

TEST(CorpusDocumentTest, EachDocumentHasTextAndNoEndMarkers) {
    std::vector<std::string> files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus: set SDW_CORPUS to a directory of .sdw files";
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        ToolRun run = RunSdwcat({file});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find_first_not_of(" \t\n"), std::string::npos) << "no text";
        EXPECT_FALSE(Contains(run.out, "\xEF\xBF\xBF")) << "U+FFFF in the text";
    }
}

}  // namespace
