// SPDX-License-Identifier: MIT
#include "tests/cli/output_checks.h"

#include <sys/wait.h>

#include <cstdio>

#include "tests/cli/corpus_files.h"

namespace sdwcattest {

// Searching on from at + 1 finds overlapping pieces: "aa" stands twice in "aaa". An empty piece is
// found at each position and at the end, so "ab" gives 3.
size_t Count(const std::string &text, const std::string &piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

std::pair<int, std::string> HtmlCheck(const std::vector<std::string> &arguments) {
    std::string command = std::string("/usr/bin/python3 ") + HTML_STRUCTURE_SCRIPT;
    for (const std::string &argument : arguments) command += " '" + argument + "'";
    command += " 2>&1";
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    char buffer[4096];
    // Reads to the end of the output before pclose, so the script cannot stall on a full pipe.
    // pclose then gives a wait status, which must be decoded before it is an exit code.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

void CorpusFixture::SetUp() {
    files_ = CorpusFiles();
    // A skip in SetUp also keeps the test's body from running, so tests may count on files_ not
    // being empty.
    if (files_.empty()) GTEST_SKIP() << "no corpus: set SDW_CORPUS to a directory of .sdw files";
}

}  // namespace sdwcattest
