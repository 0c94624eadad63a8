// Runs sdwcat as a child process and captures what it writes, and keeps
// scratch directories for the files the tests make.
#ifndef SDWCAT_TESTS_TOOL_RUNNER_H
#define SDWCAT_TESTS_TOOL_RUNNER_H

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"

namespace sdwcattest {

struct ToolRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs sdwcat with the arguments; standard input comes from the bytes.
ToolRun RunSdwcat(const std::vector<std::string> &arguments, const std::string &input = {});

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
std::vector<std::string> Lines(const std::string &text);

// The sample letter's storage, built in memory.
sdwfixture::Bytes SampleLetterBytes();

}  // namespace sdwcattest

#endif
