#include "cli/document_job.h"

#include <cstdio>
#include <iterator>

#include "cli/formats.h"
#include "host/conversion.h"

namespace sdwcat {

namespace {

std::vector<uint8_t> ReadStandardInput() {
    std::vector<uint8_t> bytes;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    return bytes;
}

// A file met while searching a directory that is plainly not a Writer
// document is passed over; one named on the command line is an error.
bool PassesOver(const Input &input, sdwhost::ProblemKind kind) {
    return input.fromDirectory &&
           (kind == sdwhost::ProblemKind::NotOle2 || kind == sdwhost::ProblemKind::NotWriter);
}

// A direct output is written out now; a write error fails the document.
void Deliver(JobResult &job) {
    if (!job.output || job.output->Spooling()) return;
    auto error = job.hasOutput ? job.output->Finish() : std::nullopt;
    job.output.reset();
    job.hasOutput = false;
    if (error) {
        job.outcome = JobOutcome::Failed;
        job.error = *error;
    }
}

}  // namespace

JobResult RunDocumentJob(const Input &input, const JobSettings &settings,
                         std::unique_ptr<DocumentOutput> output) {
    JobResult job;
    if (input.error) {
        job.error = *input.error;
        return job;
    }
    std::unique_ptr<DocumentRenderer> renderer =
        settings.format->makeRenderer({input.display, settings.pageStyles}, *output);
    sdwhost::ConversionSettings conversion;
    conversion.charset = settings.charset;
    conversion.documentCharsets = settings.documentCharsets;
    conversion.stopEveryParagraph = settings.stopEveryParagraph;
    conversion.recordTrace = settings.format->wantsTrace;
    conversion.listener = renderer.get();
    sdwhost::ConversionResult result =
        input.standardInput ? sdwhost::ConvertBytes(ReadStandardInput(), conversion)
                            : sdwhost::ConvertFile(input.path, conversion);
    job.warnings = result.warnings;
    job.output = std::move(output);
    if (result.error) {
        job.outcome = PassesOver(input, result.error->Kind()) ? JobOutcome::PassedOver
                                                               : JobOutcome::Failed;
        job.error = result.error->what();
        // A trace of a refused document shows how far the filter got.
        job.hasOutput = renderer->TracedAnything();
        Deliver(job);
        return job;
    }
    renderer->Finish(result);
    job.outcome = JobOutcome::Converted;
    job.characters = result.model.characters;
    job.hasOutput = true;
    Deliver(job);
    return job;
}

}  // namespace sdwcat
