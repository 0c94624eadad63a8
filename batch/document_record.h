// SPDX-License-Identifier: MIT
// What the conversion of one input yields, as a plain record: the job fills
// it in, and the messages, the summary and the manifest are written from it
// alone, so it can come from a thread or from another process alike.
#ifndef SDWBATCH_DOCUMENT_RECORD_H
#define SDWBATCH_DOCUMENT_RECORD_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sdwbatch {

// The host library's outcomes (sdwhost_outcome), by the same numbers.
enum class DocumentStatus {
    Converted,              // read whole, nothing to report
    ConvertedWithWarnings,  // read whole; the warnings say what is odd
    ReadInPart,             // some of it could not be read; the output holds the rest
    Failed,                 // a Writer document that could not be converted or written
    Unreadable,             // the file, or its compound-file structure, cannot be read
    PassedOver,             // not a Writer document (in a directory), or its output exists
};

// The status as the manifest, the JSON output and the README spell it (the
// host library's names).
const char *StatusName(DocumentStatus status);

// Counts against the run: the exit status is 1 when any input had one.
bool IsProblem(DocumentStatus status);

struct DocumentRecord {
    DocumentStatus status = DocumentStatus::Failed;
    std::string reason;                     // why it failed, was passed over or read in part
    std::vector<std::string> warnings;      // in words, without the file name
    std::string outputFile;                 // the file written; empty for standard output or none
    std::vector<std::string> pictureFiles;  // the pictures written (--pictures)
    uint64_t characters = 0;
    // The input file as it was found; unset when it could not be examined.
    std::optional<uint64_t> size;
    std::optional<int64_t> modifiedSeconds;  // since the Unix epoch, UTC
    std::string sha256;                      // hex; only when a manifest is written
};

}  // namespace sdwbatch

#endif
