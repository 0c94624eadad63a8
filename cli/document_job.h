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
#include "cli/document_record.h"
#include "cli/formats.h"
#include "cli/output_sink.h"
#include "host/charset.h"
#include "host/document_charset.h"

namespace sdwcat {

struct JobResult {
    DocumentRecord record;
    bool hasOutput = false;  // the spooled output is to be written
    std::unique_ptr<DocumentOutput> output;
};

struct JobSettings {
    const sdwhost::Charset *charset;  // null: the set each document names
    const sdwhost::DocumentCharsets *documentCharsets;
    const OutputFormat *format;
    bool pageStyles;
    bool extended;  // extended delivery: the body holds its own text only
    bool stopEveryParagraph;
    const OutputSink *sink;
    bool skipExisting;  // pass over an input whose output file exists
    bool digests;       // the SHA-256 of each input, for the manifest
};

// Renders input index into output; a direct output is finished here (and
// its write errors fail the job), a spooled one is handed back in the
// result.
JobResult RunDocumentJob(size_t index, const Input &input, const JobSettings &settings,
                         std::unique_ptr<DocumentOutput> output);

}  // namespace sdwcat

#endif
