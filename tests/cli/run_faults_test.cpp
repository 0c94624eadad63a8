// SPDX-License-Identifier: MIT
// sdwcat runs attacked as a hostile user or a hostile machine would: a
// worker stopped (and killed) between jobs, a hang-up sent to a nohup'ed
// run, a tight limit of open files, a file renamed under the run, walked
// directories holding FIFOs, sockets and odd links, two runs sharing a
// manifest, a manifest on a full file system, Ctrl-C as an output file is
// made, an output folder inside the input folder, endless streams, and a
// resumed run over changed and failed inputs. Faults inside sdwcat come
// from the shim the worker tests preload (fault_shim.c).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::Lines;
using sdwcattest::ReadFile;
using sdwcattest::RunSdwcat;
using sdwcattest::ScopedVariable;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;

// Bounds on events that take well under a second on an idle machine; they
// are only reached when sdwcat hangs.
constexpr int kHangSeconds = 30;

// The exit status of a started sdwcat; -1 when a signal ended it, -2 when it
// had to be killed after kHangSeconds.
int WaitOrKill(pid_t child) {
    if (child <= 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool WaitForFile(const fs::path &path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    while (!fs::exists(path))
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

// The writing end of a FIFO once its reader (sdwcat) has opened it, in
// blocking mode; -1 when stop is set or kHangSeconds pass first.
int OpenWriter(const fs::path &fifo, const std::atomic<bool> &stop) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    int fd;
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (stop || std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::fcntl(fd, F_SETFL, 0);
    return fd;
}

// A started sdwcat, killed at the end of its scope if a failed assertion
// left it running.
class Started {
public:
    explicit Started(pid_t pid) : pid_(pid) {}
    ~Started() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;
    pid_t Pid() const { return pid_; }
    int Wait() { return WaitOrKill(std::exchange(pid_, -1)); }

private:
    pid_t pid_;
};

pid_t PidIn(const fs::path &file) { return static_cast<pid_t>(std::stol(ReadFile(file))); }

size_t CountOf(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The manifest line of the input at path.
std::string LineOf(const std::string &manifest, const std::string &path) {
    for (const std::string &line : Lines(manifest))
        if (line.starts_with("{\"path\":\"" + path + "\"")) return line;
    return {};
}

// Folders of sample letters, the faults picked by their names.
class RunFaults : public ::testing::Test {
protected:
    std::string Docs(const std::vector<std::string> &names) {
        for (const std::string &name : names)
            dir_.Write("docs/" + name, sdwcattest::SampleLetterBytes());
        return (dir_.Path() / "docs").string();
    }
    // The same names converted with --jobs 1 and no faults.
    static std::string CleanOutput(const std::vector<std::string> &names) {
        ScratchDir clean;
        for (const std::string &name : names)
            clean.Write("docs/" + name, sdwcattest::SampleLetterBytes());
        ScopedVariable noShim("LD_PRELOAD", "");
        std::string out = RunSdwcat({"--jobs", "1", (clean.Path() / "docs").string()}).out;
        return out;
    }

    ScratchDir dir_;
    ScratchDir io_;
    const fs::path pidFile_ = dir_.Path() / "worker.pid";
    ScopedVariable preload_{"LD_PRELOAD", SDWCAT_FAULT_SHIM};
    ScopedVariable pidVariable_{"SDWCAT_FAULT_PID_FILE", pidFile_.string()};
};

// A worker stops itself once it has sent the results of its first batch,
// holding a second batch it has not begun. Stopped alone, --timeout must
// end it; killed from outside meanwhile, it must fail no document.
struct StoppedCase {
    const char *name;
    bool killed;
};
void PrintTo(const StoppedCase &c, std::ostream *os) { *os << c.name; }

class StoppedWorker : public RunFaults, public ::testing::WithParamInterface<StoppedCase> {};

TEST_P(StoppedWorker, HandsItsJobsToAnotherAndFailsNone) {
    std::vector<std::string> names = {"stop-a.sdw"};
    for (int i = 0; i < 39; ++i) names.push_back("t" + std::to_string(10 + i) + ".sdw");
    const std::string docs = Docs(names);
    Started sdwcat(sdwcattest::StartSdwcat({"--jobs", "2", "--timeout", "2", docs}, io_));
    ASSERT_TRUE(WaitForFile(pidFile_)) << "the worker never stopped";
    if (GetParam().killed) {
        ASSERT_EQ(::kill(PidIn(pidFile_), SIGKILL), 0);
    }
    EXPECT_EQ(sdwcat.Wait(), 0) << ReadFile(io_.Path() / "err");
    const std::string err = ReadFile(io_.Path() / "err");
    EXPECT_TRUE(Contains(err, "sdwcat: 40 documents, 0 failed")) << err;
    EXPECT_EQ(ReadFile(io_.Path() / "out"), CleanOutput(names));
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedWorker,
                         ::testing::Values(StoppedCase{"StoppedUntilTheTimeout", false},
                                           StoppedCase{"StoppedThenKilled", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The last document's worker stops itself once it has sent its results,
// holding no more jobs (before or after sdwcat has taken them): the run
// still ends, with every document converted.
TEST_F(RunFaults, AWorkerStoppedWithNothingLeftDoesNotHoldUpTheEnd) {
    std::vector<std::string> names, arguments = {"--jobs", "2"};
    for (int i = 0; i < 39; ++i) names.push_back("t" + std::to_string(10 + i) + ".sdw");
    names.push_back("stop-z.sdw");
    const std::string docs = Docs(names);
    for (const std::string &name : names) arguments.push_back(docs + "/" + name);
    Started sdwcat(sdwcattest::StartSdwcat(arguments, io_));
    EXPECT_EQ(sdwcat.Wait(), 0) << ReadFile(io_.Path() / "err");
    EXPECT_TRUE(Contains(ReadFile(io_.Path() / "err"), "sdwcat: 40 documents, 0 failed"));
    EXPECT_EQ(ReadFile(io_.Path() / "out"), CleanOutput(names));
}

// Run as nohup or a shell's background job runs it: the signal ignored, in
// a process group of its own, which then gets the signal while a worker
// converts.
class IgnoredSignal : public RunFaults, public ::testing::WithParamInterface<int> {};

TEST_P(IgnoredSignal, ReachesNoWorker) {
    const int signal = GetParam();
    const std::vector<std::string> names = {"a.sdw", "wait-b.sdw", "z.sdw"};
    const std::string docs = Docs(names);
    Started sdwcat(sdwcattest::StartSdwcat({"--jobs", "2", docs}, io_, [signal] {
        ::setpgid(0, 0);
        ::signal(signal, SIG_IGN);
    }));
    ASSERT_TRUE(WaitForFile(pidFile_)) << "the worker never reached the document";
    ASSERT_EQ(::kill(-sdwcat.Pid(), signal), 0);
    std::ofstream(pidFile_.string() + ".go").put('\n');
    EXPECT_EQ(sdwcat.Wait(), 0) << ReadFile(io_.Path() / "err");
    const std::string err = ReadFile(io_.Path() / "err");
    EXPECT_TRUE(Contains(err, "sdwcat: 3 documents, 0 failed")) << err;
    EXPECT_EQ(ReadFile(io_.Path() / "out"), CleanOutput(names));
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignal, ::testing::Values(SIGHUP, SIGINT),
                         [](const auto &info) { return std::string(strsignal(info.param)); });

// 256 documents, 16 workers asked for, 20 files allowed: as many workers as
// fit start, it is said once, and every document converts.
TEST_F(RunFaults, ATightLimitOfOpenFilesStartsFewerWorkers) {
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i) names.push_back("d" + std::to_string(100 + i) + ".sdw");
    const std::string docs = Docs(names);
    const std::string out = (dir_.Path() / "out").string();
    const std::string manifest = (dir_.Path() / "manifest.jsonl").string();
    Started sdwcat(sdwcattest::StartSdwcat(
        {"--jobs", "16", "--output-dir", out, "--manifest", manifest, docs}, io_, [] {
            rlimit files{20, 20};
            ::setrlimit(RLIMIT_NOFILE, &files);
        }));
    EXPECT_EQ(sdwcat.Wait(), 0);
    const std::string err = ReadFile(io_.Path() / "err");
    EXPECT_EQ(CountOf(err, ", not 16: the limit of open files (20) allows no more\n"), 1u) << err;
    EXPECT_TRUE(Contains(err, "sdwcat: 256 documents, 0 failed")) << err;
    EXPECT_EQ(CountOf(ReadFile(manifest), "\"status\":\"converted\""), 256u);
}

// Two documents of different sizes are renamed onto one path, over and
// over, while sdwcat converts that path 150 times: each manifest line's
// size and digest are those of the document whose text was written.
class RenamedUnderTheRun : public ::testing::TestWithParam<const char *> {};

TEST_P(RenamedUnderTheRun, SizeAndDigestAreOfTheFileConverted) {
    ScratchDir dir;
    const fs::path shortDoc = dir.Write("short.sdw", sdwcattest::SampleLetterBytes());
    const fs::path longDoc = dir.Write("long.sdw", sdwcattest::LongLetterBytes(30));
    const std::string facts = (dir.Path() / "facts.jsonl").string();
    ASSERT_EQ(
        RunSdwcat({"--manifest", facts, "--jobs", "1", shortDoc.string(), longDoc.string()}).status,
        0);
    auto fact = [](const std::string &line) {
        const size_t size = line.find("\"size\"");
        return line.substr(size, line.find(",\"status\"") - size);
    };
    const std::vector<std::string> known = Lines(ReadFile(facts));
    ASSERT_EQ(known.size(), 2u);
    const std::string shortFacts = fact(known[0]), longFacts = fact(known[1]);
    ASSERT_NE(shortFacts, longFacts);

    const fs::path target = dir.Path() / "target.sdw", spare = dir.Path() / "spare.sdw";
    fs::copy_file(shortDoc, target);
    std::atomic<bool> done{false};
    std::thread renamer([&] {
        for (bool isLong = true; !done; isLong = !isLong) {
            if (::link((isLong ? longDoc : shortDoc).c_str(), spare.c_str()) == 0)
                ::rename(spare.c_str(), target.c_str());
        }
    });
    const std::string manifest = (dir.Path() / "manifest.jsonl").string();
    std::vector<std::string> arguments = {"--format", "jsonl",  "--manifest",
                                          manifest,   "--jobs", GetParam()};
    for (int i = 0; i < 150; ++i) arguments.push_back(target.string());
    ToolRun run = RunSdwcat(arguments);
    done = true;
    renamer.join();
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> objects = Lines(run.out), lines = Lines(ReadFile(manifest));
    ASSERT_EQ(objects.size(), 150u);
    ASSERT_EQ(lines.size(), 150u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool isLong = Contains(objects[i], "paragraph 0 x");
        EXPECT_EQ(fact(lines[i]), isLong ? longFacts : shortFacts) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, RenamedUnderTheRun, ::testing::Values("1", "2"));

// Every name a walk meets has its manifest line: what it is and why it is
// not converted.
enum class Entry { Fifo, Socket, Dangling, LinkToDirectory, LinkToFifo, Unreachable };

struct WalkedCase {
    const char *name;
    Entry entry;
    const char *status;
    const char *reason;
};

constexpr WalkedCase kWalked[] = {
    {"fifo", Entry::Fifo, "passed over", "a FIFO"},
    {"socket", Entry::Socket, "passed over", "a socket"},
    {"dangling", Entry::Dangling, "unreadable", "dangling symbolic link"},
    {"linked-folder", Entry::LinkToDirectory, "passed over",
     "a symbolic link to a directory, not followed"},
    {"linked-fifo", Entry::LinkToFifo, "passed over", "a symbolic link to a FIFO"},
    {"unreachable", Entry::Unreachable, "unreadable",
     "symbolic link to an unreachable target: Permission denied"},
};

void Make(const fs::path &folder, const WalkedCase &walked) {
    const fs::path path = folder / walked.name;
    switch (walked.entry) {
        case Entry::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case Entry::Socket: {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(path.string().size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, path.c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(fd);
            break;
        }
        case Entry::Dangling:
            fs::create_symlink(folder / "no-such-file.sdw", path);
            break;
        case Entry::LinkToDirectory:
            fs::create_directory(folder.parent_path() / "elsewhere");
            fs::create_symlink(folder.parent_path() / "elsewhere", path);
            break;
        case Entry::LinkToFifo:
            ASSERT_EQ(::mkfifo((folder.parent_path() / "pipe").c_str(), 0644), 0);
            fs::create_symlink(folder.parent_path() / "pipe", path);
            break;
        case Entry::Unreachable:
            fs::create_directory(folder.parent_path() / "locked");
            fs::create_symlink(folder.parent_path() / "locked" / "a.sdw", path);
            fs::permissions(folder.parent_path() / "locked", fs::perms::none);
            break;
    }
}

TEST(WalkedEntries, EachNameMetHasAManifestLine) {
    ScratchDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const fs::path docs = dir.Path() / "docs";
    dir.Write("docs/letter.sdw", sdwcattest::SampleLetterBytes());
    fs::permissions(docs, fs::perms::all);
    for (const WalkedCase &walked : kWalked) Make(docs, walked);
    const std::string manifest = (dir.Path() / "manifest.jsonl").string();
    // Unprivileged, so that the locked folder's permissions hold.
    ToolRun run = sdwcattest::RunSdwcatUnprivileged(
        {"--jobs", "2", "--timeout", "5", "--manifest", manifest, docs.string()});
    fs::permissions(dir.Path() / "locked", fs::perms::owner_all);
    if (run.status == 126 || run.status == 127) GTEST_SKIP() << "cannot run sdwcat unprivileged";
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string lines = ReadFile(manifest);
    EXPECT_EQ(Lines(lines).size(), std::size(kWalked) + 1) << lines;
    EXPECT_TRUE(Contains(LineOf(lines, (docs / "letter.sdw").string()), "\"converted\""));
    for (const WalkedCase &walked : kWalked) {
        const std::string line = LineOf(lines, (docs / walked.name).string());
        EXPECT_TRUE(Contains(line, std::string("\"status\":\"") + walked.status +
                                       "\",\"reason\":\"" + walked.reason + "\""))
            << walked.name << ": " << line;
    }
    EXPECT_TRUE(Contains(run.err, "sdwcat: 1 document, 0 failed, 4 passed over, 2 unreadable"))
        << run.err;
}

// A first run holds the manifest while it waits for its list; a second run
// given the same manifest stops at once and writes nothing to it.
TEST(SharedManifest, ASecondRunIsRefusedAndTheFirstKeepsItsLines) {
    ScratchDir dir, io;
    const fs::path letter = dir.Write("letter.sdw", sdwcattest::SampleLetterBytes());
    const fs::path list = dir.Path() / "list";
    ASSERT_EQ(::mkfifo(list.c_str(), 0644), 0);
    const std::string manifest = (dir.Path() / "manifest.jsonl").string();
    Started first(sdwcattest::StartSdwcat(
        {"--jobs", "1", "--manifest", manifest, "--files-from", list.string()}, io));
    const std::atomic<bool> never{false};
    int writer = OpenWriter(list, never);
    ASSERT_GE(writer, 0) << "sdwcat never opened the list";
    const std::string entry = letter.string() + "\n";
    ASSERT_EQ(::write(writer, entry.data(), entry.size()), static_cast<ssize_t>(entry.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    while (Lines(ReadFile(manifest)).size() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    ToolRun second = RunSdwcat({"--manifest", manifest, letter.string(), letter.string()});
    EXPECT_EQ(second.status, 2);
    EXPECT_TRUE(Contains(second.err, "sdwcat: cannot write manifest " + manifest +
                                         ": another sdwcat run is writing it\n"))
        << second.err;

    ASSERT_EQ(::write(writer, entry.data(), entry.size()), static_cast<ssize_t>(entry.size()));
    ::close(writer);
    EXPECT_EQ(first.Wait(), 0);
    const std::vector<std::string> lines = Lines(ReadFile(manifest));
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string &line : lines)
        EXPECT_TRUE(line.starts_with("{\"path\":") && line.ends_with("}")) << line;
}

// A 64 KiB file system fills up under the manifest: the run says the
// manifest is incomplete, and the file holds whole lines only.
TEST(FullManifest, EndsWithAWholeLineAndSaysItIsIncomplete) {
    ScratchDir dir;
    const fs::path small = dir.Path() / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system: " << std::strerror(errno);
    struct Unmount {
        const fs::path &at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    const fs::path letter = dir.Write("letter.sdw", sdwcattest::SampleLetterBytes());
    const std::string manifest = (small / "manifest.jsonl").string();
    std::vector<std::string> arguments = {"--jobs", "1", "--manifest", manifest};
    for (int i = 0; i < 600; ++i) arguments.push_back(letter.string());
    ToolRun run = RunSdwcat(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(
        run.err, "sdwcat: cannot write manifest " + manifest + ": No space left on device\n"))
        << run.err;
    const std::string text = ReadFile(manifest);
    const size_t lines = Lines(text).size();
    EXPECT_TRUE(Contains(run.err, "sdwcat: the manifest " + manifest +
                                      " is incomplete: it holds the lines of the first " +
                                      std::to_string(lines) + " inputs only\n"))
        << run.err;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (const std::string &line : Lines(text)) EXPECT_TRUE(line.ends_with("}")) << line;
}

// SIGINT lands the moment a temporary output file has been made.
class InterruptedOutput : public RunFaults, public ::testing::WithParamInterface<const char *> {};

TEST_P(InterruptedOutput, LeavesNoTemporaryFile) {
    const std::string docs = Docs({"a.sdw", "b.sdw"});
    const fs::path out = dir_.Path() / "out";
    ScopedVariable interrupt("SDWCAT_FAULT_INTERRUPT_PART", "1");
    ToolRun run = RunSdwcat({"--jobs", GetParam(), "--output-dir", out.string(), docs});
    EXPECT_EQ(run.status, -1) << run.err;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(out))
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Jobs, InterruptedOutput, ::testing::Values("1", "2"));

// The output folder and the manifest inside the folder searched: neither is
// read back, whatever --jobs says and whatever an earlier run left there.
TEST(OutputInsideInput, IsNeverWalkedAsInput) {
    ScratchDir dir;
    dir.Write("docs/a.sdw", sdwcattest::SampleLetterBytes());
    dir.Write("docs/b.sdw", sdwcattest::SampleLetterBytes());
    const fs::path docs = dir.Path() / "docs";
    const std::string out = (docs / "out").string(), manifest = (docs / "run.jsonl").string();
    std::string first;
    for (const char *jobs : {"1", "3", "1"}) {
        SCOPED_TRACE(jobs);
        ToolRun run =
            RunSdwcat({"--jobs", jobs, "--output-dir", out, "--manifest", manifest, docs.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string lines = ReadFile(manifest);
        EXPECT_EQ(Lines(lines).size(), 4u) << lines;
        EXPECT_TRUE(Contains(LineOf(lines, out),
                             "\"status\":\"passed over\",\"reason\":\"the output directory of "
                             "this run\""))
            << lines;
        EXPECT_TRUE(Contains(LineOf(lines, manifest),
                             "\"status\":\"passed over\",\"reason\":\"the manifest of this run\""))
            << lines;
        if (first.empty()) first = lines;
        EXPECT_EQ(lines, first);
    }
    EXPECT_TRUE(fs::exists(docs / "out" / "a.txt"));
}

// Streams that never end: one that is no compound file is refused at its
// first bytes, one that claims to be is read no further than --max-memory;
// a FIFO no one writes to times out alone.
struct StreamCase {
    const char *name;
    std::vector<std::string> arguments;  // FIFO: a pipe fed a compound file's signature and
                                         // then zeros for ever, unless unfed; LETTER: a letter
    bool fed;
    bool zeroStandardInput;
    const char *message;
};
void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

class EndlessStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(EndlessStream, FailsAtOnceWithTheCause) {
    ScratchDir dir, io;
    const fs::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path letter = dir.Write("letter.sdw", sdwcattest::SampleLetterBytes());
    std::vector<std::string> arguments = {"--manifest", (dir.Path() / "m.jsonl").string()};
    for (const std::string &argument : GetParam().arguments)
        arguments.push_back(argument == "FIFO"     ? fifo.string()
                            : argument == "LETTER" ? letter.string()
                                                   : argument);
    std::atomic<bool> done{!GetParam().fed};
    std::thread feeder([&] {
        int fd = OpenWriter(fifo, done);
        if (fd < 0) return;
        std::vector<char> zeros(1 << 16);
        const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::memcpy(zeros.data(), signature, sizeof signature);
        while (!done && ::write(fd, zeros.data(), zeros.size()) > 0)
            std::memset(zeros.data(), 0, sizeof signature);
        ::close(fd);
    });
    const bool zeroInput = GetParam().zeroStandardInput;
    ::signal(SIGPIPE, SIG_IGN);
    Started sdwcat(sdwcattest::StartSdwcat(arguments, io, [zeroInput] {
        if (zeroInput) ::dup2(::open("/dev/zero", O_RDONLY), STDIN_FILENO);
        if (!sdwcattest::kSanitized) {
            rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};  // a run that reads on ends soon
            ::setrlimit(RLIMIT_AS, &memory);
        }
    }));
    const int status = sdwcat.Wait();
    done = true;
    feeder.join();
    ::signal(SIGPIPE, SIG_DFL);
    EXPECT_EQ(status, 1);
    const std::string err = ReadFile(io.Path() / "err");
    std::string message = GetParam().message;
    if (message.starts_with("FIFO")) message = fifo.string() + message.substr(4);
    EXPECT_TRUE(Contains(err, "sdwcat: " + message + "\n")) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndlessStream,
    ::testing::Values(StreamCase{"DevZero",
                                 {"--jobs", "1", "/dev/zero"},
                                 false,
                                 false,
                                 "/dev/zero: not an OLE2 compound file"},
                      StreamCase{"StandardInputFromDevZero",
                                 {"--jobs", "1", "-"},
                                 false,
                                 true,
                                 "-: not an OLE2 compound file"},
                      StreamCase{"CompoundFileSignatureForEver",
                                 {"--jobs", "1", "--max-memory", "4", "FIFO"},
                                 true,
                                 false,
                                 "FIFO: larger than --max-memory (4 MiB); not read further"},
                      StreamCase{"FifoNoOneWritesTo",
                                 {"--jobs", "2", "--timeout", "1", "FIFO", "LETTER"},
                                 false,
                                 false,
                                 "FIFO: timed out after 1 s"}),
    [](const auto &info) { return std::string(info.param.name); });

// --skip-existing after a run: a document changed since (edited, or put
// back from an older copy) is converted again, one that failed is retried,
// an unchanged one is passed over.
struct ResumeCase {
    const char *name;
    int mtimeShiftSeconds;  // the changed document's time stamp moved by this much
};
void PrintTo(const ResumeCase &c, std::ostream *os) { *os << c.name; }

class Resume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(Resume, ConvertsWhatChangedOrFailedAgain) {
    ScratchDir dir;
    const fs::path changed = dir.Write("docs/a.sdw", sdwcattest::SampleLetterBytes());
    dir.Write("docs/b.sdw", sdwcattest::SampleLetterBytes());
    const fs::path failed = dir.Write("docs/c.sdw", sdwcattest::DamagedLetterBytes());
    const std::string docs = (dir.Path() / "docs").string(), out = (dir.Path() / "out").string();
    ToolRun first = RunSdwcat({"--output-dir", out, docs});
    ASSERT_EQ(first.status, 1) << first.err;

    const fs::file_time_type stamp = fs::last_write_time(changed);
    dir.Write("docs/a.sdw", sdwcattest::LongLetterBytes(2));
    fs::last_write_time(changed, stamp + std::chrono::seconds(GetParam().mtimeShiftSeconds));
    dir.Write("docs/c.sdw", sdwcattest::SampleLetterBytes());
    const std::string manifest = (dir.Path() / "m.jsonl").string();
    ToolRun resumed =
        RunSdwcat({"--output-dir", out, "--skip-existing", "--manifest", manifest, docs});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const std::vector<std::string> lines = Lines(ReadFile(manifest));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Contains(lines[0], "\"status\":\"converted\"")) << lines[0];
    EXPECT_TRUE(Contains(lines[1], "\"reason\":\"its output exists\"")) << lines[1];
    EXPECT_TRUE(Contains(lines[2], "\"status\":\"converted\"")) << lines[2];
    EXPECT_TRUE(Contains(ReadFile(dir.Path() / "out" / "a.txt"), "paragraph 1 x"));
}

INSTANTIATE_TEST_SUITE_P(Changes, Resume,
                         ::testing::Values(ResumeCase{"Edited", 5},
                                           ResumeCase{"PutBackFromAnOlderCopy", -86400}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
