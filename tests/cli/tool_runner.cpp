// SPDX-License-Identifier: MIT
#include "tests/cli/tool_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fixtures/ole_damage.h"
#include "fixtures/writer_document.h"

namespace sdwcattest {

namespace fs = std::filesystem;

// Runs sdwcat in a forked child with its standard streams redirected, waits for it and gathers
// what it wrote into a ToolRun. The Run functions make their own ScratchDir and read its files
// before returning, since the directory goes with the scope. StartSdwcat uses the caller's
// directory instead, which must outlive the child, and leaves the waiting to WaitForSdwcat.
// Children go through ExecSdwcat, which does not return, except in the terminal run, which sets up
// its own streams.
ScopedVariable::ScopedVariable(const char *name, const std::string &value) : name_(name) {
    // Copied before setenv, which may invalidate the pointer from getenv. A variable that was
    // unset leaves old_ without a value, so the destructor unsets it again rather than setting it
    // to an empty string.
    if (const char *old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
    if (old_)
        ::setenv(name_, old_->c_str(), 1);
    else
        ::unsetenv(name_);
}

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "sdwcat-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path ScratchDir::Write(const std::string &relative, const sdwfixture::Bytes &bytes) const {
    fs::path path = path_ / relative;
    fs::create_directories(path.parent_path());
    sdwfixture::WriteBytes(path, bytes);
    return path;
}

std::string ReadFile(const fs::path &path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

namespace {

// The pointers refer into the strings of argv, which must stay alive and unchanged until execv.
// The null at the end is how execv finds the end of the list.
std::vector<char *> Argv(std::vector<std::string> &argv) {
    std::vector<char *> pointers;
    for (std::string &argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: the standard streams from and to these files (an empty
// stdoutPath: leave standard output as it is), then sdwcat.
[[noreturn]] void ExecSdwcat(const std::vector<std::string> &arguments, const fs::path &in,
                             const std::string &stdoutPath, const fs::path &err,
                             const std::function<void()> &inChild = {}) {
    std::vector<std::string> argv = {SDWCAT_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char *> pointers = Argv(argv);
    int inFd = open(in.c_str(), O_RDONLY);
    dup2(inFd, 0);
    if (!stdoutPath.empty() && stdoutPath != kClosedOutput) {
        int outFd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(outFd, 1);
    }
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFd, 2);
    // Closed only after the error file is open: open takes the lowest free descriptor, so closing
    // 1 earlier would let that file land on standard output.
    if (stdoutPath == kClosedOutput) close(1);
    if (inChild) inChild();
    execv(pointers[0], pointers.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process, which exit would run and flush a second time.
    _exit(127);
}

}  // namespace

int WaitForSdwcat(pid_t child) {
    int status = 0;
    // A failed fork gives -1, which waitpid would take to mean any child; the test for child > 0
    // keeps it out.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

pid_t StartSdwcat(const std::vector<std::string> &arguments, const ScratchDir &io) {
    return StartSdwcat(arguments, io, {});
}

pid_t StartSdwcat(const std::vector<std::string> &arguments, const ScratchDir &io,
                  const std::function<void()> &inChild) {
    fs::path in = io.Write("in", {});
    pid_t child = fork();
    if (child == 0)
        ExecSdwcat(arguments, in, (io.Path() / "out").string(), io.Path() / "err", inChild);
    return child;
}

// Standard streams go through files: no pipe can fill up and block.
ToolRun RunSdwcat(const std::vector<std::string> &arguments, const std::string &input) {
    ScratchDir io;
    fs::path in = io.Write("in", sdwfixture::Bytes(input.begin(), input.end()));
    fs::path out = io.Path() / "out", err = io.Path() / "err";
    pid_t child = fork();
    if (child == 0) ExecSdwcat(arguments, in, out.string(), err);
    ToolRun run;
    run.status = WaitForSdwcat(child);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

ToolRun RunSdwcatUnprivileged(const std::vector<std::string> &arguments) {
    ScratchDir io;
    // mkdtemp makes the directory for its owner alone, but the child creates out and err in it
    // after giving up root.
    fs::permissions(io.Path(), fs::perms::all);
    fs::path in = io.Write("in", {});
    fs::path out = io.Path() / "out", err = io.Path() / "err";
    pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first: once setuid has dropped root, setgid would be refused.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
        ExecSdwcat(arguments, in, out.string(), err);
    }
    ToolRun run;
    run.status = WaitForSdwcat(child);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

ToolRun RunSdwcatOnTerminal(const std::vector<std::string> &arguments) {
    ScratchDir io;
    fs::path in = io.Write("in", {});
    fs::path out = io.Path() / "out";
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<std::string> argv = {SDWCAT_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char *> pointers = Argv(argv);
        int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(outFd, 1);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    ToolRun run;
    char buffer[4096];
    // Reads until the child's side of the terminal closes, which shows up as 0 or as an error.
    // Waiting for the child first could hang, with the child blocked on a full terminal buffer.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
    close(terminal);
    run.status = WaitForSdwcat(child);
    run.out = ReadFile(out);
    return run;
}

ToolRun RunSdwcatInto(const std::string &stdoutPath, const std::vector<std::string> &arguments) {
    ScratchDir io;
    fs::path in = io.Write("in", {});
    pid_t child = fork();
    if (child == 0) ExecSdwcat(arguments, in, stdoutPath, io.Path() / "err");
    ToolRun run;
    run.status = WaitForSdwcat(child);
    run.err = ReadFile(io.Path() / "err");
    return run;
}

ToolRun RunSdwcatIntoClosingPipe(const std::vector<std::string> &arguments) {
    ScratchDir io;
    fs::path in = io.Write("in", {});
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_IGN);  // as under a supervisor that ignores it
        // Without this the child would itself count as a reader, and its writes would not fail
        // after the parent closes its end.
        close(ends[0]);
        dup2(ends[1], 1);
        ExecSdwcat(arguments, in, "", io.Path() / "err");
    }
    // While the parent holds a write end, the loop below would never see the end of the pipe if
    // sdwcat exits without writing a newline.
    close(ends[1]);
    ToolRun run;
    char c;
    while (read(ends[0], &c, 1) == 1 && c != '\n') run.out += c;
    // Closed before the wait, so that an sdwcat with more to write gets an error instead of
    // blocking on a full pipe.
    close(ends[0]);
    run.status = WaitForSdwcat(child);
    run.err = ReadFile(io.Path() / "err");
    return run;
}

sdwfixture::Bytes SampleLetterBytes() {
    return sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter()));
}

sdwfixture::Bytes DamagedLetterBytes() {
    return sdwfixture::DamageDirectory(SampleLetterBytes(), "SfxDocumentInfo",
                                       sdwfixture::DirectoryDamage::InvalidType);
}

}  // namespace sdwcattest

namespace sdwcattest {

sdwfixture::Bytes LongLetterBytes(int paragraphs) {
    sdwfixture::WriterDocument letter = sdwfixture::SampleLetter();
    // The sample's own body is dropped and its other fields kept. Paragraph 0 is "paragraph 0 "
    // and 1000 x's, 1012 bytes; a count of 0 leaves the body empty.
    letter.paragraphs.clear();
    for (int i = 0; i < paragraphs; ++i)
        letter.paragraphs.push_back("paragraph " + std::to_string(i) + " " +
                                    std::string(1000, 'x'));
    return sdwfixture::BuildOle2(sdwfixture::Streams(letter));
}

}  // namespace sdwcattest
