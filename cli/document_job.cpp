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

std::string Render(const Input &input, const sdwhost::ConversionResult &result,
                   const JobSettings &settings) {
    switch (settings.format) {
    case Format::Text: return RenderText(result.model, settings.pageStyles);
    case Format::Json: return RenderJson(input.display, result, false);
    case Format::JsonLines: return RenderJson(input.display, result, true);
    case Format::Trace: return result.trace;
    }
    return {};
}

}  // namespace

JobResult RunDocumentJob(const Input &input, const JobSettings &settings) {
    JobResult job;
    if (input.error) {
        job.error = *input.error;
        return job;
    }
    sdwhost::ConversionSettings conversion{settings.charset, settings.stopEveryParagraph,
                                           settings.format == Format::Trace};
    sdwhost::ConversionResult result =
        input.standardInput ? sdwhost::ConvertBytes(ReadStandardInput(), conversion)
                            : sdwhost::ConvertFile(input.path, conversion);
    job.warnings = result.warnings;
    if (result.error) {
        job.outcome = PassesOver(input, result.error->Kind()) ? JobOutcome::PassedOver
                                                               : JobOutcome::Failed;
        job.error = result.error->what();
        // A trace of a refused document shows how far the filter got.
        if (settings.format == Format::Trace && !result.trace.empty()) {
            job.hasOutput = true;
            job.output = std::move(result.trace);
        }
        return job;
    }
    job.outcome = JobOutcome::Converted;
    job.characters = result.model.characters;
    job.output = Render(input, result, settings);
    job.hasOutput = true;
    return job;
}

}  // namespace sdwcat
