// sdwcat --files-from: the inputs listed in a file or on standard input, one
// a line or NUL-separated, converted in list order after those given.
#include <gtest/gtest.h>

#include "tests/cli/tool_runner.h"

namespace {

using sdwcattest::Lines;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;
using sdwfixture::Bytes;

bool Contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

Bytes AsBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

std::string Join(const std::vector<std::string> &paths, char separator) {
    std::string list;
    for (const std::string &path : paths) list += path + separator;
    return list;
}

class FilesFromTest : public ::testing::Test {
protected:
    FilesFromTest() {
        Bytes letter = sdwcattest::SampleLetterBytes();
        // A NUL list carries any name a file system allows, newlines included.
        for (const char *name : {"b.sdw", "a.sdw", "with\nnewline.sdw", "c d.sdw", "-"})
            paths_.push_back(dir_.Write(name, letter).string());
    }

    // The jsonl lines of the documents converted one by one on the command line.
    std::vector<std::string> Expected(const std::vector<std::string> &paths) {
        std::vector<std::string> lines;
        for (const std::string &path : paths) {
            ToolRun run = RunSdwcat({"--format", "jsonl", "--", path});
            EXPECT_EQ(run.status, 0) << run.err;
            lines.push_back(run.out);
        }
        return lines;
    }

    ScratchDir dir_;
    std::vector<std::string> paths_;
};

TEST_F(FilesFromTest, NulListFromStandardInputInListOrder) {
    for (const char *jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        ToolRun run = RunSdwcat({"--format", "jsonl", "--jobs", jobs, "--files-from", "-", "--null"},
                                Join(paths_, '\0'));
        ASSERT_EQ(run.status, 0) << run.err;
        std::string expected;
        for (const std::string &line : Expected(paths_)) expected += line;
        EXPECT_EQ(run.out, expected);
        EXPECT_TRUE(Contains(run.err, "5 documents, 0 failed")) << run.err;
    }
}

TEST_F(FilesFromTest, NewlineListFromAFileAfterTheNamedInputs) {
    std::vector<std::string> listed = {paths_[0], paths_[1], paths_[0]};
    std::string list = dir_.Write("list.txt", AsBytes("\n" + Join(listed, '\n') + "\n\n")).string();
    ToolRun run = RunSdwcat({"--format=jsonl", paths_[3], "--files-from=" + list});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected;
    for (const std::string &line : Expected({paths_[3], paths_[0], paths_[1], paths_[0]}))
        expected += line;
    EXPECT_EQ(run.out, expected);  // empty lines name nothing

    // The list alone, in text form, equals the same files named on the command line.
    EXPECT_EQ(RunSdwcat({"--files-from", list}).out, RunSdwcat(listed).out);
}

TEST_F(FilesFromTest, EveryListedFileGivesOneJsonLineInListOrder) {
    std::string missing = (dir_.Path() / "missing.sdw").string();
    std::string random = dir_.Write("random.sdw", Bytes(3000, 0x5A)).string();
    std::string empty = dir_.Write("empty.sdw", Bytes()).string();
    std::vector<std::string> listed = {paths_[0], missing, random, paths_[2], empty, paths_[1]};
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        ToolRun run = RunSdwcat({"--format", "jsonl", "--jobs", jobs, "--files-from", "-", "--null"},
                                Join(listed, '\0'));
        EXPECT_EQ(run.status, 1);
        std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), listed.size()) << run.out;
        std::vector<std::string> documents = Expected({paths_[0], paths_[2], paths_[1]});
        EXPECT_EQ(lines[0] + "\n", documents[0]);
        EXPECT_EQ(lines[3] + "\n", documents[1]);
        EXPECT_EQ(lines[5] + "\n", documents[2]);
        const struct {
            size_t line;
            std::string path, status, error;
        } failures[] = {{1, missing, "unreadable", "no such file"},
                        {2, random, "failed", "not an OLE2 compound file"},
                        {4, empty, "failed", "empty file, not an OLE2 compound file"}};
        for (const auto &failure : failures)
            EXPECT_EQ(lines[failure.line], "{\"file\":\"" + failure.path + "\",\"status\":\"" +
                                               failure.status + "\",\"error\":\"" + failure.error +
                                               "\",\"warnings\":[]}");
    }
}

TEST_F(FilesFromTest, DirectoriesInTheListAreSearchedLikeNamedOnes) {
    std::string folder = dir_.Path().string();
    ToolRun listed = RunSdwcat({"--format", "jsonl", "--files-from", "-"}, folder + "\n");
    ToolRun named = RunSdwcat({"--format", "jsonl", folder});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(listed.out, named.out);
    EXPECT_EQ(Lines(listed.out).size(), paths_.size());
}

TEST_F(FilesFromTest, BadUsage) {
    std::string missing = (dir_.Path() / "no-such-list").string();
    struct Case {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"--files-from", missing}, "cannot read the list "},
        {{"--files-from", dir_.Path().string()}, "cannot read the list "},
        {{"--files-from", "-", "-"}, "standard input ('-') can be named only once"},
        {{"--null", paths_[0]}, "--null applies to the list of --files-from"},
        {{"--files-from"}, "--files-from needs a value"},
        {{"--files-from="}, "--files-from needs a file name"},
    };
    for (const Case &c : cases) {
        ToolRun run = RunSdwcat(c.arguments);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(c.arguments);
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    // An empty list is no input, not an error.
    ToolRun empty = RunSdwcat({"--files-from", "-"}, "");
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_TRUE(Contains(empty.err, "0 documents")) << empty.err;
}

}  // namespace
