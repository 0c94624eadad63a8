#include "tests/cli/tool_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fixtures/writer_document.h"

namespace sdwcattest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "sdwcat-test-XXXXXX").string();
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

// Standard streams go through files: no pipe can fill up and block.
ToolRun RunSdwcat(const std::vector<std::string> &arguments, const std::string &input) {
    ScratchDir io;
    fs::path in = io.Write("in", sdwfixture::Bytes(input.begin(), input.end()));
    fs::path out = io.Path() / "out", err = io.Path() / "err";
    std::vector<std::string> argv = {SDWCAT_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char *> pointers;
    for (std::string &argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        int inFd = open(in.c_str(), O_RDONLY);
        int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

sdwfixture::Bytes SampleLetterBytes() {
    return sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter()));
}

}  // namespace sdwcattest
