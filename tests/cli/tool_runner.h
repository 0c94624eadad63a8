// SPDX-License-Identifier: MIT
// Runs sdwcat as a child process and captures what it writes, and keeps
// scratch directories for the files the tests make.
#ifndef SDWCAT_TESTS_TOOL_RUNNER_H
#define SDWCAT_TESTS_TOOL_RUNNER_H

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"

namespace sdwcattest {

struct ToolRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

class ScratchDir;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#  else
inline constexpr bool kSanitized = false;
#  endif
#else
inline constexpr bool kSanitized = false;
#endif

// Sets an environment variable for sdwcat runs in its scope.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const std::string &value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *name_;
    std::optional<std::string> old_;
};

// Runs sdwcat with the arguments; standard input comes from the bytes.
ToolRun RunSdwcat(const std::vector<std::string> &arguments, const std::string &input = {});

// Runs sdwcat with standard output going to the file at stdoutPath (such as
// /dev/full), or closed for kClosedOutput; run.out stays empty.
inline constexpr const char *kClosedOutput = "(closed)";
ToolRun RunSdwcatInto(const std::string &stdoutPath, const std::vector<std::string> &arguments);

// Runs sdwcat with SIGPIPE ignored and standard output into a pipe whose
// reader takes the first line, then closes its end; run.out is that line.
ToolRun RunSdwcatIntoClosingPipe(const std::vector<std::string> &arguments);

// Runs sdwcat as a user without privileges (nobody) when the tests run as
// root, so that permissions hold; else like RunSdwcat. Exit status 126 or
// 127: it could not be started so (the build is in a folder only root may
// enter).
ToolRun RunSdwcatUnprivileged(const std::vector<std::string> &arguments);

// Runs sdwcat with standard error on a terminal (a pseudo-terminal the test
// reads) and standard output into a file; run.err is what the terminal got.
ToolRun RunSdwcatOnTerminal(const std::vector<std::string> &arguments);

// Starts sdwcat without waiting for it: standard output and error go to
// files in io. Returns its process id.
pid_t StartSdwcat(const std::vector<std::string> &arguments, const ScratchDir &io);
// As StartSdwcat; inChild runs in the child just before sdwcat is started
// (to set a limit, ignore a signal, replace standard input).
pid_t StartSdwcat(const std::vector<std::string> &arguments, const ScratchDir &io,
                  const std::function<void()> &inChild);
// Waits for a started sdwcat; its exit status, or -1 when it did not exit.
int WaitForSdwcat(pid_t child);

// A fresh directory, removed with everything in it at the end of its scope.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::filesystem::path &Path() const { return path_; }
    // Writes a file (making its directories) and returns its path.
    std::filesystem::path Write(const std::string &relative, const sdwfixture::Bytes &bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path &path);
// Whether text holds part anywhere.
inline bool Contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}
std::vector<std::string> Lines(const std::string &text);

// The sample letter's storage, built in memory.
sdwfixture::Bytes SampleLetterBytes();

// The sample letter with a damaged directory (its SfxDocumentInfo entry has
// an invalid type): a Writer document that cannot be converted.
sdwfixture::Bytes DamagedLetterBytes();
// The sample letter with a body of that many paragraphs of about 1000 bytes.
sdwfixture::Bytes LongLetterBytes(int paragraphs);

}  // namespace sdwcattest

#endif
