// Where rendered documents go: standard output, or one file per document in
// the --output-dir directory.
#ifndef SDWCAT_OUTPUT_SINK_H
#define SDWCAT_OUTPUT_SINK_H

#include <filesystem>
#include <optional>
#include <string>

#include "cli/discovery.h"
#include "cli/options.h"
#include "cli/output_names.h"

namespace sdwcat {

class OutputSink {
public:
    // Creates the directory if needed; throws UsageError when it cannot.
    OutputSink(const std::optional<std::filesystem::path> &directory, Format format);

    // Returns why the output could not be written, or nullopt.
    std::optional<std::string> Write(const Input &input, const std::string &output);

private:
    std::optional<std::filesystem::path> directory_;
    std::string extension_;
    OutputNamer names_;
};

}  // namespace sdwcat

#endif
