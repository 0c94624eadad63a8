// SPDX-License-Identifier: MIT
// sdwcat's command line.
#ifndef SDWCAT_OPTIONS_H
#define SDWCAT_OPTIONS_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/formats.h"

namespace sdwcat {

struct Options {
    const OutputFormat *format = &DefaultFormat();
    bool pageStyles = true;
    std::optional<std::filesystem::path> outputDir;
    std::optional<std::filesystem::path> picturesDir;  // --pictures: each document's pictures
    unsigned jobs = 1;                                 // above 1: in as many worker processes
    uint32_t timeoutSeconds = 60;                      // per document, in a worker
    std::optional<uint32_t> maxMemoryMib;              // each worker's address space
    bool stopEveryParagraph = false;
    // --extended / --no-extended; unset: the format's own choice.
    std::optional<bool> extended;
    std::string charset = "auto";  // "auto": the set each document names
    std::optional<uint32_t> bufferKib;
    std::vector<std::string> inputs;       // files, directories, "-" for standard input
    std::optional<std::string> filesFrom;  // a list of further inputs, "-" for standard input
    bool nullSeparated = false;            // the list's entries end with NUL, not newline
    std::optional<std::filesystem::path> manifest;
    bool skipExisting = false;  // with outputDir: convert only what has no output yet
    bool quiet = false;         // no summary and no progress, only problems
    bool help = false;
    bool version = false;
};

// Bad usage; the message says what was wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError.
Options ParseOptions(const std::vector<std::string> &arguments);

// The --help text.
std::string HelpText();

// "sdwcat VERSION" and a newline, for --version.
std::string VersionText();

}  // namespace sdwcat

#endif
