// Where rendered documents go: standard output, or one file per document in
// the --output-dir directory.
#ifndef SDWCAT_OUTPUT_SINK_H
#define SDWCAT_OUTPUT_SINK_H

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/discovery.h"
#include "cli/document_output.h"
#include "cli/formats.h"
#include "cli/options.h"
#include "cli/output_names.h"

namespace sdwcat {

class OutputSink {
public:
    // Creates the directory if needed; throws UsageError when it cannot.
    OutputSink(const std::optional<std::filesystem::path> &directory,
               const OutputFormat &format);

    // The document's destination, its output name given now; null, with the
    // reason in *error, when it cannot be opened. Call in input order.
    std::unique_ptr<Destination> Open(const Input &input, std::string *error);

    // Copies a spooled document to its destination; returns why it could not.
    std::optional<std::string> Write(const Input &input, DocumentOutput &output);

private:
    std::optional<std::filesystem::path> directory_;
    std::string extension_;
    OutputNamer names_;
};

}  // namespace sdwcat

#endif
