// SPDX-License-Identifier: MIT
#include "tests/cli/corpus_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace sdwcattest {

namespace fs = std::filesystem;

// Falls back to SDW_CORPUS_DEFAULT when SDW_CORPUS is unset or empty; the error_code overloads
// turn an absent directory into an empty list instead of an exception, and sorting removes the
// file system's own order from test results.
std::vector<std::string> CorpusFiles() {
    const char *variable = std::getenv("SDW_CORPUS");
    fs::path directory = variable && *variable ? variable : SDW_CORPUS_DEFAULT;
    std::vector<std::string> files;
    std::error_code code;
    if (!fs::is_directory(directory, code)) return files;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory, code))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace sdwcattest
