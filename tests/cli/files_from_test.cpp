// SPDX-License-Identifier: MIT
// sdwcat --files-from: the inputs listed in a file or on standard input, one
// a line or NUL-separated, converted in list order after those given.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "tests/cli/tool_runner.h"

namespace {

using sdwcattest::Contains;
using sdwcattest::Lines;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;
using sdwfixture::Bytes;

Bytes AsBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

std::string Join(const std::vector<std::string> &paths, char separator) {
    std::string list;
    for (const std::string &path : paths) list += path + separator;
    return list;
}

// sdwcat driven as a streaming job runner drives it: the list comes through
// a pipe the test writes, the output through a pipe the test reads.
class ListPipe {
public:
    explicit ListPipe(const std::vector<std::string> &arguments) {
        int list[2], out[2];
        if (pipe(list) != 0 || pipe(out) != 0) return;
        std::string err = (io_.Path() / "err").string();
        child_ = fork();
        if (child_ == 0) {
            dup2(list[0], 0);
            dup2(out[1], 1);
            int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(errFd, 2);
            for (int fd : {list[0], list[1], out[0], out[1], errFd}) close(fd);
            std::vector<std::string> argv = {SDWCAT_PATH};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            std::vector<char *> pointers;
            for (std::string &argument : argv) pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            execv(pointers[0], pointers.data());
            _exit(127);
        }
        close(list[0]);
        close(out[1]);
        list_ = list[1];
        out_ = out[0];
    }
    ~ListPipe() {
        if (list_ >= 0) close(list_);
        if (out_ >= 0) close(out_);
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }

    bool Started() const { return child_ > 0 && list_ >= 0; }
    bool Send(const std::string &bytes) {
        return write(list_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // The next whole line of output, or nullopt when none comes within the
    // timeout or the output ends first.
    std::optional<std::string> NextLine(std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            size_t end = read_.find('\n');
            if (end != std::string::npos) {
                std::string line = read_.substr(0, end + 1);
                read_.erase(0, end + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[65536];
            ssize_t count = read(out_, buffer, sizeof buffer);
            if (count <= 0) return std::nullopt;
            read_.append(buffer, static_cast<size_t>(count));
        }
    }

    // Ends the list; the rest of the output and the exit status.
    int Finish(std::string *rest, std::string *err) {
        close(std::exchange(list_, -1));
        char buffer[65536];
        for (ssize_t count; (count = read(out_, buffer, sizeof buffer)) > 0;)
            read_.append(buffer, static_cast<size_t>(count));
        *rest = std::exchange(read_, {});
        int status = sdwcattest::WaitForSdwcat(std::exchange(child_, -1));
        *err = sdwcattest::ReadFile(io_.Path() / "err");
        return status;
    }

private:
    ScratchDir io_;
    pid_t child_ = -1;
    int list_ = -1;
    int out_ = -1;
    std::string read_;
};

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
        ToolRun run =
            RunSdwcat({"--format", "jsonl", "--jobs", jobs, "--files-from", "-", "--null"},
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

// A listed file is taken as a directory's is: a document gives its object,
// a file that cannot be read its record, and a file that is not a Writer
// document is passed over (find -print0 lists whatever the folder holds).
TEST_F(FilesFromTest, ListedFilesAreAnsweredInListOrderAndNonDocumentsPassedOver) {
    std::string missing = (dir_.Path() / "missing.sdw").string();
    std::string random = dir_.Write("random.sdw", Bytes(3000, 0x5A)).string();
    std::string empty = dir_.Write("empty.sdw", Bytes()).string();
    std::vector<std::string> listed = {paths_[0], missing, random, paths_[2], empty, paths_[1]};
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        ToolRun run =
            RunSdwcat({"--format", "jsonl", "--jobs", jobs, "--files-from", "-", "--null"},
                      Join(listed, '\0'));
        EXPECT_EQ(run.status, 1);  // the missing file
        std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 4u) << run.out;
        std::vector<std::string> documents = Expected({paths_[0], paths_[2], paths_[1]});
        EXPECT_EQ(lines[0] + "\n", documents[0]);
        EXPECT_EQ(lines[1], "{\"file\":\"" + missing +
                                "\",\"status\":\"unreadable\",\"error\":\"no such "
                                "file\",\"warnings\":[]}");
        EXPECT_EQ(lines[2] + "\n", documents[1]);
        EXPECT_EQ(lines[3] + "\n", documents[2]);
        EXPECT_TRUE(Contains(run.err, "0 failed, 2 passed over, 1 unreadable")) << run.err;
    }
}

// The list a search of a folder writes gives what sdwcat's own search of it
// gives: the same objects and the same counts.
TEST_F(FilesFromTest, AListOfAFoldersFilesGivesWhatTheFoldersSearchGives) {
    ScratchDir archive;
    Bytes letter = sdwcattest::SampleLetterBytes();
    std::vector<std::string> files = {
        archive.Write("a.sdw", letter).string(),
        archive.Write("notes.txt", AsBytes("not a document\n")).string(),
        archive.Write("z.sdw", letter).string()};
    ToolRun walk = RunSdwcat({"--format", "jsonl", archive.Path().string()});
    ToolRun list =
        RunSdwcat({"--format", "jsonl", "--files-from", "-", "--null"}, Join(files, '\0'));
    EXPECT_EQ(walk.status, 0) << walk.err;
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, walk.out);
    EXPECT_TRUE(Contains(list.err, "2 documents, 0 failed, 1 passed over")) << list.err;
    EXPECT_TRUE(Contains(walk.err, "2 documents, 0 failed, 1 passed over")) << walk.err;
}

// A runner that writes one path and waits for its line before it writes the
// next gets each line while the list is still open: nothing waits for the
// list's end or for the next entry, with or without worker processes.
TEST_F(FilesFromTest, EachListedPathIsAnsweredBeforeTheNextIsWritten) {
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);  // a failing sdwcat is reported, not fatal
    const std::string missing = (dir_.Path() / "missing.sdw").string();
    const std::vector<std::string> listed = {paths_[0], missing, paths_[2], paths_[1], paths_[0]};
    std::vector<std::string> expected = Expected({paths_[0], paths_[2], paths_[1], paths_[0]});
    expected.insert(expected.begin() + 1, "{\"file\":\"" + missing +
                                              "\",\"status\":\"unreadable\",\"error\":\"no such "
                                              "file\",\"warnings\":[]}\n");
    for (const char *jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        ListPipe runner({"--format", "jsonl", "--jobs", jobs, "--null", "--files-from", "-"});
        ASSERT_TRUE(runner.Started());
        for (size_t i = 0; i < listed.size(); ++i) {
            // The separator comes with the path, as find -print0 writes it.
            ASSERT_TRUE(runner.Send(listed[i] + '\0'));
            std::optional<std::string> line = runner.NextLine(std::chrono::seconds(60));
            ASSERT_TRUE(line) << "no line for " << listed[i];
            EXPECT_EQ(*line, expected[i]);
        }
        std::string rest, err;
        EXPECT_EQ(runner.Finish(&rest, &err), 1);
        EXPECT_EQ(rest, "");
        EXPECT_TRUE(Contains(err, "4 documents, 0 failed, 0 passed over, 1 unreadable")) << err;
    }
    sigaction(SIGPIPE, &saved, nullptr);
}

// A newline list's last path may come without its newline: the end of the
// list ends it.
TEST_F(FilesFromTest, ANewlineListIsAnsweredLineByLineAndItsEndEndsTheLastPath) {
    for (const char *jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        ListPipe runner({"--format", "jsonl", "--jobs", jobs, "--files-from", "-"});
        ASSERT_TRUE(runner.Started());
        ASSERT_TRUE(runner.Send(paths_[0] + "\n\n"));
        std::optional<std::string> line = runner.NextLine(std::chrono::seconds(60));
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, Expected({paths_[0]})[0]);
        ASSERT_TRUE(runner.Send(paths_[1]));
        std::string rest, err;
        EXPECT_EQ(runner.Finish(&rest, &err), 0) << err;
        EXPECT_EQ(rest, Expected({paths_[1]})[0]);
    }
}

// A list entry longer than any path the system opens fails alone.
TEST_F(FilesFromTest, AnOverlongEntryFailsAlone) {
    const std::string overlong(100000, 'a');
    ToolRun run =
        RunSdwcat({"--format", "jsonl", "--files-from", "-"}, overlong + "\n" + paths_[0] + "\n");
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out.substr(0, 200);
    EXPECT_TRUE(Contains(lines[0], "File name too long")) << lines[0].substr(lines[0].size() - 200);
    EXPECT_EQ(lines[1] + "\n", Expected({paths_[0]})[0]);
}

// A list that cannot be read on (reading /proc/self/mem from its start
// fails with EIO) ends the inputs there: those before it are converted, and
// the run says why it ended and fails.
TEST_F(FilesFromTest, AListThatFailsPartWayEndsTheInputsAndTheRunFails) {
    for (const char *jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        ToolRun run = RunSdwcat(
            {"--format", "jsonl", "--jobs", jobs, paths_[0], "--files-from", "/proc/self/mem"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, Expected({paths_[0]})[0]);
        EXPECT_TRUE(
            Contains(run.err, "sdwcat: cannot read the list /proc/self/mem: Input/output error\n"))
            << run.err;
        EXPECT_TRUE(Contains(run.err, "1 document, 0 failed")) << run.err;
    }
}

// On a terminal a list gives the documents done and the rates: their number
// is not known before the list ends.
TEST_F(FilesFromTest, ProgressOnATerminalCountsTheListedDocuments) {
    std::vector<std::string> listed(30, paths_[0]);
    std::string list = dir_.Write("list.txt", AsBytes(Join(listed, '\n'))).string();
    ToolRun run = sdwcattest::RunSdwcatOnTerminal({"--jobs", "2", "--files-from", list});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, RunSdwcat(listed).out);
    for (const char *part : {" done  ", " docs/s ", "sdwcat: 30 documents, 0 failed"})
        EXPECT_TRUE(Contains(run.err, part)) << part << " in " << run.err;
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
