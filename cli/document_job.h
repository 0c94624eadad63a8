// SPDX-License-Identifier: MIT
// Converting one input and rendering it in the chosen format as it goes;
// runs in sdwcat itself or in a worker process, and touches nothing shared
// but its own output.
#ifndef SDWCAT_DOCUMENT_JOB_H
#define SDWCAT_DOCUMENT_JOB_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/discovery.h"
#include "cli/document_output.h"
#include "cli/document_record.h"
#include "cli/formats.h"
#include "cli/output_sink.h"
#include "sdwhost.h"

namespace sdwcat {

struct JobResult {
    DocumentRecord record;
    bool hasOutput = false;  // the spooled output is to be written
    std::unique_ptr<DocumentOutput> output;
};

// A compound file of 512-byte sectors, as StarOffice writes them, is at
// most 2 GiB.
inline constexpr uint64_t kLargestCompoundFile = uint64_t(2) << 30;

struct JobSettings {
    // The host library's options: character set, page styles, extended
    // delivery, read buffer.
    const sdwhost_options *options;
    const OutputFormat *format;
    bool digests;  // the SHA-256 of each input, for the manifest
    // With extended delivery: where each document's pictures are written.
    std::optional<std::filesystem::path> picturesDir = std::nullopt;
    // The most of a stream input (standard input, a pipe, a device) read
    // into memory; one larger fails.
    uint64_t streamLimit = kLargestCompoundFile;
    std::string streamLimitName = "the largest compound file (2 GiB)";
};

// Where input index's output goes, as the output sink planned it; asked of
// the sink by the process that hands the job out.
struct JobPlace {
    size_t index = 0;
    std::string outputPath;     // empty for standard output
    bool outputExists = false;  // --skip-existing: pass the input over
};

// The place of input index; outputExists is looked up when skipExisting.
JobPlace PlaceOf(size_t index, const OutputSink &sink, bool skipExisting);

// Renders the input into output; a direct output is finished here (and its
// write errors fail the job), a spooled one is handed back in the result.
JobResult RunDocumentJob(const JobPlace &place, const Input &input, const JobSettings &settings,
                         std::unique_ptr<DocumentOutput> output);

// The result of a job that could not run to its end (its worker died or ran
// out of time): failed with reason, rendered as the format renders a failed
// document, into a spool.
JobResult FailedJob(const JobPlace &place, const Input &input, const JobSettings &settings,
                    const std::string &reason);

}  // namespace sdwcat

#endif
