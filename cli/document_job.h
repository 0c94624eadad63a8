// Converting one input and rendering it in the chosen format; runs on a
// worker thread, touches nothing shared.
#ifndef SDWCAT_DOCUMENT_JOB_H
#define SDWCAT_DOCUMENT_JOB_H

#include <cstdint>
#include <string>
#include <vector>

#include "cli/discovery.h"
#include "cli/options.h"
#include "host/charset.h"

namespace sdwcat {

enum class JobOutcome { Converted, Failed, PassedOver };

struct JobResult {
    JobOutcome outcome = JobOutcome::Failed;
    std::string error;                  // why it failed
    std::vector<std::string> warnings;
    bool hasOutput = false;
    std::string output;                 // the rendered document
    uint64_t characters = 0;
};

struct JobSettings {
    const sdwhost::Charset *charset;
    Format format;
    bool pageStyles;
    bool stopEveryParagraph;
};

JobResult RunDocumentJob(const Input &input, const JobSettings &settings);

}  // namespace sdwcat

#endif
