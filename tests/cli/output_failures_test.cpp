// SPDX-License-Identifier: MIT
// No failed write is reported as success: sdwcat run as users run it, with
// standard output on a full device (/dev/full), into a pipe whose reader
// went away (SIGPIPE ignored, as under many supervisors), with the manifest
// on a full device, and with the output directory on a small file system
// that fills up part-way.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::RunSdwcat;
using sdwcattest::RunSdwcatInto;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;

size_t Count(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

constexpr const char *kFull = "cannot write standard output: No space left on device";

class OutputFailures : public ::testing::Test {
protected:
    OutputFailures()
        : small_(dir_.Write("small.sdw", sdwcattest::SampleLetterBytes()).string()),
          large_(dir_.Write("large.sdw", sdwcattest::LongLetterBytes(3000)).string()) {}

    ScratchDir dir_;
    std::string small_;  // its text is well under 4 KiB
    std::string large_;  // about 3 MB of text, written in several blocks
};

TEST_F(OutputFailures, AFullStandardOutputFailsEveryDocumentInEveryFormat) {
    for (const char *format : {"text", "json", "jsonl", "trace"})
        for (const std::string *document : {&small_, &large_})
            for (const char *jobs : {"1", "4"}) {
                SCOPED_TRACE(std::string(format) + " " + *document + " --jobs " + jobs);
                ToolRun run = RunSdwcatInto(
                    "/dev/full", {"--format", format, "--jobs", jobs, *document, *document});
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(Count(run.err, "sdwcat: " + *document + ": " + kFull + "\n"), 2u)
                    << run.err;
                EXPECT_TRUE(Contains(run.err, "2 documents, 2 failed")) << run.err;
            }
}

TEST_F(OutputFailures, HelpAndVersionFailOnAFullDevice) {
    for (const char *option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        ToolRun run = RunSdwcatInto("/dev/full", {option});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("sdwcat: ") + kFull + "\n");
        ToolRun fine = RunSdwcat({option});
        EXPECT_EQ(fine.status, 0);
        EXPECT_TRUE(
            fine.out.starts_with(std::string(option) == "--help" ? "Usage: sdwcat" : "sdwcat "))
            << fine.out;
    }
}

// With SIGPIPE ignored a write into a pipe nobody reads fails with EPIPE:
// the run ends there with one message, whether documents are converted one
// at a time or several at once.
TEST_F(OutputFailures, AClosedPipeEndsTheRunWithOneMessage) {
    std::vector<std::string> arguments = {"--no-page-styles", "", "--jobs", ""};
    for (int i = 0; i < 200; ++i) arguments.push_back(small_);
    for (const char *format : {"text", "jsonl"})
        for (const char *jobs : {"1", "8"}) {
            SCOPED_TRACE(std::string(format) + " --jobs " + jobs);
            arguments[1] = std::string("--format=") + format;
            arguments[3] = jobs;
            ToolRun run = sdwcattest::RunSdwcatIntoClosingPipe(arguments);
            EXPECT_FALSE(run.out.empty());
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "sdwcat: cannot write standard output: Broken pipe\n");
        }
}

TEST_F(OutputFailures, AManifestThatCannotBeWrittenFailsTheRun) {
    ToolRun run = RunSdwcat({"--manifest", "/dev/full", small_});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        Contains(run.err, "sdwcat: cannot write manifest /dev/full: No space left on device\n"))
        << run.err;
    ToolRun missing =
        RunSdwcat({"--manifest", (dir_.Path() / "no/such/dir/m.jsonl").string(), small_});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(Contains(missing.err, "no/such/dir/m.jsonl: No such file or directory"))
        << missing.err;
}

// A closed standard output fails each document; the manifest, opened after
// it, does not take its place.
TEST_F(OutputFailures, AClosedStandardOutputFailsAndTheManifestStaysApart) {
    fs::path manifest = dir_.Path() / "manifest.jsonl";
    ToolRun run =
        RunSdwcatInto(sdwcattest::kClosedOutput, {"--manifest", manifest.string(), small_});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(
        run.err, "sdwcat: " + small_ + ": cannot write standard output: Bad file descriptor\n"))
        << run.err;
    std::string lines = sdwcattest::ReadFile(manifest);
    EXPECT_TRUE(lines.starts_with("{\"path\":")) << lines;
    EXPECT_TRUE(Contains(lines, "\"status\":\"failed\"")) << lines;
    EXPECT_EQ(RunSdwcatInto(sdwcattest::kClosedOutput, {"--version"}).status, 1);
}

TEST_F(OutputFailures, AnOutputDirectoryThatCannotBeMadeIsReportedWithItsCause) {
    fs::path file = dir_.Write("plain-file", {'x'});
    ToolRun run = RunSdwcat({"--output-dir", (file / "out").string(), small_});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(
        run.err, "cannot make output directory " + (file / "out").string() + ": Not a directory"))
        << run.err;
}

// A small tmpfs as the output directory: the small documents fit, the large
// one does not. Mounting needs root; elsewhere the test is skipped.
class SmallFileSystem {
public:
    SmallFileSystem() {
        fs::create_directory(dir_.Path() / "mnt");
        mounted_ = ::mount("tmpfs", Path().c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(Path().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    fs::path Path() const { return dir_.Path() / "mnt"; }

private:
    ScratchDir dir_;
    bool mounted_ = false;
};

TEST_F(OutputFailures, AFullOutputDirectoryLeavesNoPartialFile) {
    SmallFileSystem small;
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    std::string other = dir_.Write("other.sdw", sdwcattest::SampleLetterBytes()).string();
    for (const char *format : {"text", "json", "trace"})
        for (const char *jobs : {"1", "3"}) {
            SCOPED_TRACE(std::string(format) + " --jobs " + jobs);
            fs::path out = small.Path() / (std::string(format) + jobs);
            ToolRun run = RunSdwcat({"--format", format, "--jobs", jobs, "--output-dir",
                                     out.string(), small_, large_, other});
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(Contains(
                run.err, "sdwcat: " + large_ + ": cannot write " + out.string() + "/large."))
                << run.err;
            EXPECT_TRUE(Contains(run.err, "No space left on device")) << run.err;
            EXPECT_TRUE(Contains(run.err, "3 documents, 1 failed")) << run.err;
            std::vector<std::string> names;
            for (const fs::directory_entry &entry : fs::directory_iterator(out)) {
                names.push_back(entry.path().filename().string());
                EXPECT_GT(entry.file_size(), 0u) << entry.path();
            }
            std::sort(names.begin(), names.end());
            std::string extension =
                std::string(format) == "text" ? ".txt" : "." + std::string(format);
            EXPECT_EQ(names, (std::vector<std::string>{"other" + extension, "small" + extension}));
            EXPECT_EQ(sdwcattest::ReadFile(out / ("small" + extension)),
                      RunSdwcat({"--format", format, small_}).out);
            fs::remove_all(out);
        }
}

}  // namespace
