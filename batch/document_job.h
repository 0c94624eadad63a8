// SPDX-License-Identifier: MIT
// Converting one input and rendering it in the chosen layout as it goes;
// runs in the calling process or in a worker process, and touches nothing
// shared but its own output.
#ifndef SDWBATCH_DOCUMENT_JOB_H
#define SDWBATCH_DOCUMENT_JOB_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/discovery.h"
#include "batch/document_output.h"
#include "batch/document_record.h"
#include "sdwhost.h"

namespace sdwbatch {

struct JobResult {
    DocumentRecord record;
    bool hasOutput = false;  // the spooled output is to be written
    std::unique_ptr<DocumentOutput> output;
    // Made in a worker with the manifest on: the input's manifest line for
    // its output written as planned (empty: the parent writes it).
    std::string manifestLine;
};

// A compound file of 512-byte sectors, as StarOffice writes them, is at
// most 2 GiB.
inline constexpr uint64_t kLargestCompoundFile = uint64_t(2) << 30;

struct JobSettings {
    // The host library's options: character set, page styles, extended
    // delivery, read buffer.
    const sdwhost_options *options = nullptr;
    sdwhost_layout layout = SDWHOST_LAYOUT_TEXT;
    bool digests = false;  // the SHA-256 of each input, for the manifest
    // With extended delivery: where each document's pictures are written
    // (the options' pictures directory), for the names the record gives.
    std::optional<std::filesystem::path> picturesDir = std::nullopt;
    // The most of a stream input (standard input, a pipe, a device) read
    // into memory; one larger fails.
    uint64_t streamLimit = kLargestCompoundFile;
    std::string streamLimitName = "the largest compound file (2 GiB)";
};

// Where input index's output goes, as the caller planned it when the input
// was found.
struct JobPlace {
    size_t index = 0;
    std::string outputPath;     // empty for standard output
    bool outputExists = false;  // --skip-existing: pass the input over
};

// Renders the input into output; a direct output is finished here (and its
// write errors fail the job), a spooled one is handed back in the result.
JobResult RunDocumentJob(const JobPlace &place, const Input &input, const JobSettings &settings,
                         std::unique_ptr<DocumentOutput> output);

// The result of a job that could not run to its end (its worker died or ran
// out of time): failed with reason, rendered as the format renders a failed
// document, into a spool.
JobResult FailedJob(const JobPlace &place, const Input &input, const JobSettings &settings,
                    const std::string &reason);

}  // namespace sdwbatch

#endif
