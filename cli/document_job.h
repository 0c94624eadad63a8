// Converting one input and rendering it in the chosen format as it goes;
// runs on a worker thread, touches nothing shared but its own output.
#ifndef SDWCAT_DOCUMENT_JOB_H
#define SDWCAT_DOCUMENT_JOB_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/discovery.h"
#include "cli/document_output.h"
#include "cli/formats.h"
#include "host/charset.h"
#include "host/document_charset.h"

namespace sdwcat {

enum class JobOutcome { Converted, Failed, PassedOver };

struct JobResult {
    JobOutcome outcome = JobOutcome::Failed;
    std::string error;                  // why it failed
    std::vector<std::string> warnings;
    bool hasOutput = false;             // the output is to be written
    std::unique_ptr<DocumentOutput> output;
    uint64_t characters = 0;
};

struct JobSettings {
    const sdwhost::Charset *charset;  // null: the set each document names
    const sdwhost::DocumentCharsets *documentCharsets;
    const OutputFormat *format;
    bool pageStyles;
    bool stopEveryParagraph;
};

// Renders into output; a direct output is finished here (and its write
// errors fail the job), a spooled one is handed back in the result.
JobResult RunDocumentJob(const Input &input, const JobSettings &settings,
                         std::unique_ptr<DocumentOutput> output);

}  // namespace sdwcat

#endif
