// SPDX-License-Identifier: MIT
// sdwcat --jobs N converts in worker processes: a worker that crashes, is
// killed from outside, loops for ever or runs out of memory fails its own
// document only, with the cause, and the output does not depend on N. The
// faults come from a shim the tests preload (fault_shim.c), picked by the
// document's name.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::kSanitized;
using sdwcattest::RunSdwcat;
using sdwcattest::ScopedVariable;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;

// Under AddressSanitizer a crash is reported and ends in abort unless the
// sanitizer leaves SIGSEGV alone.
std::string SegvLeftAlone() {
    const char *options = ::getenv("ASAN_OPTIONS");
    return std::string(options ? options : "") + ":handle_segv=0";
}

// a.sdw, then the faulty document, then z.sdw; all sample letters.
class WorkerFaults : public ::testing::Test {
protected:
    std::string Folder(const std::string &faulty) {
        dir_.Write("docs/a.sdw", sdwcattest::SampleLetterBytes());
        dir_.Write("docs/" + faulty, sdwcattest::SampleLetterBytes());
        dir_.Write("docs/z.sdw", sdwcattest::SampleLetterBytes());
        return (dir_.Path() / "docs").string();
    }
    // The run without the faulty document, for the others' output.
    std::string CleanOutput(const std::vector<std::string> &options) {
        ScratchDir clean;
        clean.Write("docs/a.sdw", sdwcattest::SampleLetterBytes());
        clean.Write("docs/z.sdw", sdwcattest::SampleLetterBytes());
        std::vector<std::string> arguments = options;
        arguments.push_back((clean.Path() / "docs").string());
        return RunSdwcat(arguments).out;
    }

    ScratchDir dir_;
    ScopedVariable preload_{"LD_PRELOAD", SDWCAT_FAULT_SHIM};
};

TEST_F(WorkerFaults, ACrashFailsItsDocumentAlone) {
    ScopedVariable segv("ASAN_OPTIONS", SegvLeftAlone());
    const std::string docs = Folder("crash-b.sdw");
    const std::string manifest = (dir_.Path() / "manifest.jsonl").string();
    ToolRun run = RunSdwcat({"--jobs", "2", "--manifest", manifest, docs});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "sdwcat: " + docs + "/crash-b.sdw: worker killed by signal 11\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "sdwcat: 3 documents, 1 failed")) << run.err;
    EXPECT_EQ(run.out, CleanOutput({"--jobs", "1"}));
    std::vector<std::string> lines = sdwcattest::Lines(sdwcattest::ReadFile(manifest));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Contains(lines[0], "\"status\":\"converted\"")) << lines[0];
    EXPECT_TRUE(Contains(lines[1], "\"status\":\"failed\"")) << lines[1];
    EXPECT_TRUE(Contains(lines[1], "\"reason\":\"worker killed by signal 11\"")) << lines[1];
    EXPECT_TRUE(Contains(lines[2], "\"status\":\"converted\"")) << lines[2];
}

TEST_F(WorkerFaults, ACrashedDocumentIsAFailureObjectInJson) {
    ScopedVariable segv("ASAN_OPTIONS", SegvLeftAlone());
    const std::string docs = Folder("crash-b.sdw");
    ToolRun run = RunSdwcat({"--jobs", "3", "--format", "jsonl", docs});
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = sdwcattest::Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[1], "{\"file\":\"" + docs +
                            "/crash-b.sdw\",\"status\":\"failed\",\"error\":\"worker killed by "
                            "signal 11\",\"warnings\":[]}");
    std::vector<std::string> clean = sdwcattest::Lines(CleanOutput({"--format", "jsonl"}));
    ASSERT_EQ(clean.size(), 2u);
    // The other documents' objects differ only in where they were found.
    auto relative = [](std::string line) { return line.substr(line.find("/docs/")); };
    EXPECT_EQ(relative(lines[0]), relative(clean[0]));
    EXPECT_EQ(relative(lines[2]), relative(clean[1]));
}

TEST_F(WorkerFaults, AnEndlessLoopTimesOut) {
    const std::string docs = Folder("hang-b.sdw");
    auto started = std::chrono::steady_clock::now();
    ToolRun run = RunSdwcat({"--jobs", "2", "--timeout", "1", docs});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "sdwcat: " + docs + "/hang-b.sdw: timed out after 1 s\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "sdwcat: 3 documents, 1 failed")) << run.err;
    EXPECT_EQ(run.out, CleanOutput({"--jobs", "1"}));
}

TEST_F(WorkerFaults, AWorkerKilledFromOutsideFailsItsDocumentAlone) {
    const std::string docs = Folder("pid-b.sdw");
    const fs::path pidFile = dir_.Path() / "worker.pid";
    ScopedVariable reported("SDWCAT_FAULT_PID_FILE", pidFile.string());
    ScratchDir io;
    pid_t sdwcat = sdwcattest::StartSdwcat({"--jobs", "2", docs}, io);
    ASSERT_GT(sdwcat, 0);
    for (int i = 0; i < 3000 && !fs::exists(pidFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(pidFile)) << "the worker never reached the document";
    const pid_t worker = static_cast<pid_t>(std::stol(sdwcattest::ReadFile(pidFile)));
    ASSERT_NE(worker, sdwcat);
    ASSERT_EQ(::kill(worker, SIGTERM), 0);
    EXPECT_EQ(sdwcattest::WaitForSdwcat(sdwcat), 1);
    const std::string err = sdwcattest::ReadFile(io.Path() / "err");
    EXPECT_TRUE(Contains(err, "sdwcat: " + docs + "/pid-b.sdw: worker killed by signal 15\n"))
        << err;
    EXPECT_TRUE(Contains(err, "sdwcat: 3 documents, 1 failed")) << err;
    EXPECT_EQ(sdwcattest::ReadFile(io.Path() / "out"), CleanOutput({"--jobs", "1"}));
}

// Workers take several documents at a time and answer them together: a
// crash and a hang among many others fail those two documents alone, and
// the documents converted with them but not yet answered are converted
// again elsewhere, none lost and none twice in the output.
TEST_F(WorkerFaults, FaultsInTheMiddleOfABatchFailOnlyTheirDocuments) {
    ScopedVariable segv("ASAN_OPTIONS", SegvLeftAlone());
    ScratchDir clean;
    auto name = [](char letter, int i) {
        return std::string(1, letter) + std::to_string(10 + i) + ".sdw";
    };
    for (char letter : {'a', 'z'})
        for (int i = 0; i < 15; ++i) {
            dir_.Write("docs/" + name(letter, i), sdwcattest::SampleLetterBytes());
            clean.Write("docs/" + name(letter, i), sdwcattest::SampleLetterBytes());
        }
    dir_.Write("docs/crash-m.sdw", sdwcattest::SampleLetterBytes());
    dir_.Write("docs/hang-n.sdw", sdwcattest::SampleLetterBytes());
    const std::string docs = (dir_.Path() / "docs").string();
    const std::string manifest = (dir_.Path() / "manifest.jsonl").string();
    ToolRun run = RunSdwcat({"--jobs", "2", "--timeout", "1", "--manifest", manifest, docs});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "sdwcat: " + docs + "/crash-m.sdw: worker killed by signal 11\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "sdwcat: " + docs + "/hang-n.sdw: timed out after 1 s\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "sdwcat: 32 documents, 2 failed")) << run.err;
    EXPECT_EQ(run.out, RunSdwcat({"--jobs", "1", (clean.Path() / "docs").string()}).out);
    std::vector<std::string> lines = sdwcattest::Lines(sdwcattest::ReadFile(manifest));
    ASSERT_EQ(lines.size(), 32u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(Contains(
            lines[i], i == 15 || i == 16 ? "\"status\":\"failed\"" : "\"status\":\"converted\""))
            << i << ": " << lines[i];
}

// A worker's outputs are written from memory it shares with sdwcat, after
// its results came back: a worker killed after it answered a batch (while
// sdwcat still waits for an earlier document elsewhere) leaves those
// outputs whole in the run, and the documents it had converted since but
// not answered are converted again elsewhere, each once.
TEST_F(WorkerFaults, OutputsAnsweredBeforeAWorkerIsKilledAreWrittenWhole) {
    const fs::path pidFile = dir_.Path() / "worker.pid", killFile = dir_.Path() / "kill.pid";
    ScopedVariable reported("SDWCAT_FAULT_PID_FILE", pidFile.string());
    ScopedVariable toKill("SDWCAT_FAULT_KILL_PID_FILE", killFile.string());
    // In input order: a document that waits for the test, then others; the
    // second worker's second batch holds one that waits to be killed.
    std::vector<std::string> inputs, clean;
    constexpr int kDocuments = 70, kKilled = 50;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = i == 0         ? "wait-a.sdw"
                                 : i == kKilled ? "pid-b.sdw"
                                                : "d" + std::to_string(100 + i) + ".sdw";
        inputs.push_back(dir_.Write("docs/" + name, sdwcattest::SampleLetterBytes()).string());
        if (i != kKilled) clean.push_back(inputs.back());
    }
    auto readPid = [&](const fs::path &file) -> pid_t {
        for (int i = 0; i < 3000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!fs::exists(file)) return -1;
        return static_cast<pid_t>(std::stol(sdwcattest::ReadFile(file)));
    };
    ScratchDir io;
    std::vector<std::string> arguments = {"--jobs", "2", "--format", "jsonl"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    pid_t sdwcat = sdwcattest::StartSdwcat(arguments, io);
    ASSERT_GT(sdwcat, 0);
    const pid_t waiting = readPid(pidFile);
    ASSERT_GT(waiting, 0) << "the first worker never reached its document";
    const pid_t killed = readPid(killFile);
    ASSERT_GT(killed, 0) << "the second worker never reached its document";
    ASSERT_NE(killed, waiting);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    dir_.Write("worker.pid.go", {});
    EXPECT_EQ(sdwcattest::WaitForSdwcat(sdwcat), 1);
    const std::string err = sdwcattest::ReadFile(io.Path() / "err");
    EXPECT_TRUE(Contains(err, "sdwcat: " + inputs[kKilled] + ": worker killed by signal 9\n"))
        << err;
    EXPECT_TRUE(Contains(err, "sdwcat: 70 documents, 1 failed")) << err;

    std::vector<std::string> expected =
        sdwcattest::Lines(RunSdwcat([&] {
                              std::vector<std::string> again = {"--jobs", "1", "--format", "jsonl"};
                              again.insert(again.end(), clean.begin(), clean.end());
                              return again;
                          }())
                              .out);
    expected.insert(expected.begin() + kKilled,
                    "{\"file\":\"" + inputs[kKilled] +
                        "\",\"status\":\"failed\",\"error\":\"worker killed by signal "
                        "9\",\"warnings\":[]}");
    EXPECT_EQ(sdwcattest::Lines(sdwcattest::ReadFile(io.Path() / "out")), expected);
}

// A worker's memory shared with sdwcat is used round and round as sdwcat
// writes the outputs out; outputs larger than it go another way (a
// temporary file). Many outputs of every size come out the same.
TEST(Workers, LargeOutputsAmongSmallOnesAreTheSameForEveryNumberOfJobs) {
    ScratchDir dir;
    std::vector<std::string> inputs;
    for (int i = 0; i < 90; ++i)
        inputs.push_back(dir.Write("d" + std::to_string(100 + i) + ".sdw",
                                   i % 9 == 4   ? sdwcattest::LongLetterBytes(1500)
                                   : i % 3 == 0 ? sdwcattest::LongLetterBytes(150)
                                                : sdwcattest::SampleLetterBytes())
                             .string());
    for (const char *format : {"text", "jsonl"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> arguments = {"--format", format, "--jobs", "1"};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        ToolRun one = RunSdwcat(arguments);
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_GT(one.out.size(), 4u << 20);
        for (const char *jobs : {"2", "7"}) {
            SCOPED_TRACE(jobs);
            arguments[3] = jobs;
            ToolRun many = RunSdwcat(arguments);
            EXPECT_EQ(many.status, 0) << many.err;
            EXPECT_TRUE(many.out == one.out);
        }
    }
}

// The memory limit is an address-space limit, which the sanitizers' shadow
// memory does not fit in.
TEST_F(WorkerFaults, ADocumentNeedingMoreThanTheMemoryLimitFailsAlone) {
    if (kSanitized) GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    const std::string docs = Folder("hog-b.sdw");
    ToolRun limited = RunSdwcat({"--jobs", "2", "--max-memory", "512", docs});
    EXPECT_EQ(limited.status, 1);
    // GLib ends the process when an allocation fails (SIGTRAP or SIGABRT).
    EXPECT_TRUE(Contains(limited.err, "sdwcat: " + docs + "/hog-b.sdw: worker killed by signal "))
        << limited.err;
    EXPECT_TRUE(Contains(limited.err, "sdwcat: 3 documents, 1 failed")) << limited.err;
    EXPECT_EQ(limited.out, CleanOutput({"--jobs", "1"}));
    // Without the limit the same document converts.
    ToolRun unlimited = RunSdwcat({"--jobs", "2", docs});
    EXPECT_EQ(unlimited.status, 0) << unlimited.err;
}

TEST(Workers, OutputIsTheSameForEveryNumberOfJobs) {
    const std::vector<std::string> corpus = sdwcattest::CorpusFiles();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    ScratchDir dir;
    // The corpus three times over, and a file that is no document.
    for (int copy = 0; copy < 3; ++copy)
        for (const std::string &file : corpus) {
            fs::path to = dir.Path() / ("copy" + std::to_string(copy)) / fs::path(file).filename();
            fs::create_directories(to.parent_path());
            fs::copy_file(file, to);
        }
    dir.Write("copy1/notes.txt", {'n', 'o', 't', 'e', 's'});
    ScratchDir manifests;
    for (const char *format : {"text", "jsonl", "trace"}) {
        SCOPED_TRACE(format);
        const std::string manifest = (manifests.Path() / "m1").string();
        ToolRun one = RunSdwcat(
            {"--format", format, "--jobs", "1", "--manifest", manifest, dir.Path().string()});
        for (const char *jobs : {"2", "5"}) {
            SCOPED_TRACE(jobs);
            const std::string other = (manifests.Path() / "mN").string();
            ToolRun many = RunSdwcat(
                {"--format", format, "--jobs", jobs, "--manifest", other, dir.Path().string()});
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(sdwcattest::ReadFile(other), sdwcattest::ReadFile(manifest));
            fs::remove(other);
        }
        fs::remove(manifest);
    }
}

TEST(Workers, BadTimeoutAndMemoryValuesAreUsageErrors) {
    for (const char *option : {"--timeout", "--max-memory"})
        for (const char *value : {"0", "-1", "ten", ""}) {
            ToolRun run = RunSdwcat({option, value, "x.sdw"});
            EXPECT_EQ(run.status, 2) << option << " " << value;
        }
}

}  // namespace
