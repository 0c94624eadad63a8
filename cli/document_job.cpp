// SPDX-License-Identifier: MIT
#include "cli/document_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli/document_status.h"
#include "cli/formats.h"
#include "cli/sha256.h"
#include "host/conversion.h"

namespace sdwcat {

namespace {

std::vector<uint8_t> ReadAll(std::FILE *stream) {
    std::vector<uint8_t> bytes;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    return bytes;
}

std::string DigestOf(const std::vector<uint8_t> &bytes) {
    Sha256 digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.HexDigest();
}

struct Found {
    bool exists = false;
    bool regular = false;
};

// Size and time stamp of the file as found; for the manifest and the
// progress rates. Standard input has neither.
Found Examine(const Input &input, DocumentRecord &record) {
    struct stat status {};
    if (input.standardInput || ::stat(input.path.c_str(), &status) != 0) return {};
    Found found{true, S_ISREG(status.st_mode)};
    if (found.regular) record.size = static_cast<uint64_t>(status.st_size);
    record.modifiedSeconds = static_cast<int64_t>(status.st_mtime);
    return found;
}

// A direct output is written out now (a failed document to an output file
// is dropped instead); a write error fails the document.
void Deliver(JobResult &job, const JobPlace &place) {
    if (!job.output || job.output->Spooling()) return;
    std::optional<std::string> error;
    if (job.hasOutput)
        error = job.output->Finish();
    else
        job.output->Discard();
    if (job.hasOutput && !error) job.record.outputFile = place.outputPath;
    job.output.reset();
    job.hasOutput = false;
    if (error) {
        job.record.status = DocumentStatus::Failed;
        job.record.reason = *error;
    }
}

// Whether what was rendered is to be written: a converted document always;
// the trace of a failed one, which records every call up to the failure;
// other output of a failed document (the text read so far, JSON's object
// for it) only to standard output, never to an output file, which would
// then stand for a complete document.
bool Keeps(const DocumentRecord &record, bool traced, const DocumentOutput &output,
           const JobPlace &place) {
    if (record.status == DocumentStatus::Converted ||
        record.status == DocumentStatus::ConvertedWithWarnings ||
        record.status == DocumentStatus::ReadInPart)
        return true;
    return traced || (place.outputPath.empty() && output.WroteAnything());
}

}  // namespace

JobPlace PlaceOf(size_t index, const OutputSink &sink, bool skipExisting) {
    return JobPlace{index, sink.PathOf(index), skipExisting && sink.OutputExists(index)};
}

JobResult FailedJob(const JobPlace &place, const Input &input, const JobSettings &settings,
                    const std::string &reason) {
    JobResult job;
    DocumentRecord &record = job.record;
    const Found found = Examine(input, record);
    if (settings.digests && found.regular) record.sha256 = Sha256OfFile(input.path).value_or("");
    record.status = DocumentStatus::Failed;
    record.reason = reason;
    job.output = DocumentOutput::Spooled();
    settings.format
        ->makeRenderer({input.display, settings.pageStyles, settings.extended}, *job.output)
        ->Failed(record);
    job.hasOutput = Keeps(record, false, *job.output, place);
    return job;
}

JobResult RunDocumentJob(const JobPlace &place, const Input &input, const JobSettings &settings,
                         std::unique_ptr<DocumentOutput> output) {
    JobResult job;
    DocumentRecord &record = job.record;
    if (input.error) {
        record.status = DocumentStatus::Unreadable;
        record.reason = *input.error;
        return job;
    }
    const Found found = Examine(input, record);
    if (place.outputExists) {
        record.status = DocumentStatus::PassedOver;
        record.reason = "its output exists";
        record.outputFile = place.outputPath;
        if (settings.digests && found.regular)
            record.sha256 = Sha256OfFile(input.path).value_or("");
        return job;
    }
    std::unique_ptr<DocumentRenderer> renderer = settings.format->makeRenderer(
        {input.display, settings.pageStyles, settings.extended}, *output);
    sdwhost::ConversionSettings conversion;
    conversion.charset = settings.charset;
    conversion.documentCharsets = settings.documentCharsets;
    conversion.stopEveryParagraph = settings.stopEveryParagraph;
    conversion.ownBodyText = settings.extended;
    conversion.readSideStorage = settings.extended;
    conversion.recordTrace = settings.format->wantsTrace;
    conversion.listener = renderer.get();

    sdwhost::ConversionResult result;
    if (input.standardInput || (settings.digests && found.exists && !found.regular)) {
        // Read once: a pipe cannot be read again for its digest.
        std::vector<uint8_t> bytes;
        if (input.standardInput) {
            bytes = ReadAll(stdin);
        } else if (std::FILE *stream = std::fopen(input.path.c_str(), "rb")) {
            bytes = ReadAll(stream);
            std::fclose(stream);
        }
        if (settings.digests) record.sha256 = DigestOf(bytes);
        record.size = bytes.size();
        result = sdwhost::ConvertBytes(std::move(bytes), conversion);
    } else {
        if (settings.digests) record.sha256 = Sha256OfFile(input.path).value_or("");
        result = sdwhost::ConvertFile(input.path, conversion);
    }
    RecordOutcome(input, result, record);
    job.output = std::move(output);
    if (!result.error)
        renderer->Finish(result, record);
    else if (record.status == DocumentStatus::Failed || record.status == DocumentStatus::Unreadable)
        renderer->Failed(record);
    job.hasOutput = Keeps(record, renderer->TracedAnything(), *job.output, place);
    Deliver(job, place);
    return job;
}

}  // namespace sdwcat
