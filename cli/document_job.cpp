// SPDX-License-Identifier: MIT
#include "cli/document_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>

#include "cli/formats.h"
#include "cli/sha256.h"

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

struct ResultFree {
    void operator()(sdwhost_result *result) const { sdwhost_result_free(result); }
};
using ResultPtr = std::unique_ptr<sdwhost_result, ResultFree>;

// The host library writes the document's layout into its output; a failure
// of the output (its spool could not grow) is taken back out of the library
// and thrown here, after the conversion.
struct OutputWriter {
    DocumentOutput *output;
    std::exception_ptr failure;

    // Memory ran out while writing: the document failed for it. Any other
    // failure is thrown on.
    bool OutOfMemory() const {
        if (!failure) return false;
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc &) {
            return true;
        }
    }

    static int Write(void *user, const char *bytes, size_t length) {
        auto *writer = static_cast<OutputWriter *>(user);
        try {
            writer->output->Write(std::string_view(bytes, length));
            return 0;
        } catch (...) {
            writer->failure = std::current_exception();
            return 1;
        }
    }
};

// The rendering of one input in one layout.
sdwhost_rendering RenderingOf(const Input &input, const sdwhost_output &output) {
    sdwhost_rendering rendering{};
    rendering.size = sizeof rendering;
    rendering.file = input.display.c_str();
    rendering.from_directory = input.fromDirectory ? 1 : 0;
    rendering.outputs = &output;
    rendering.output_count = 1;
    return rendering;
}

// The record's status, reason and warnings from the host's result.
void RecordOutcome(const sdwhost_result *result, DocumentRecord &record) {
    for (size_t index = 0, count = sdwhost_result_warning_count(result); index < count; ++index)
        record.warnings.emplace_back(sdwhost_result_warning(result, index));
    record.status = static_cast<DocumentStatus>(sdwhost_result_outcome(result));
    if (sdwhost_result_status(result) != SDWHOST_OK) {
        record.reason = sdwhost_result_message(result);
        return;
    }
    record.characters = sdwhost_document_character_count(sdwhost_result_document(result));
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
    OutputWriter writer{job.output.get(), nullptr};
    const sdwhost_output output{settings.format->layout, OutputWriter::Write, &writer};
    const sdwhost_rendering rendering = RenderingOf(input, output);
    if (sdwhost_render_failure(&rendering, settings.options, SDWHOST_OUTCOME_FAILED, reason.c_str(),
                               nullptr, 0) == SDWHOST_ERROR_OUT_OF_MEMORY)
        throw std::bad_alloc();
    if (writer.OutOfMemory()) throw std::bad_alloc();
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
    OutputWriter writer{output.get(), nullptr};
    const sdwhost_output layout{settings.format->layout, OutputWriter::Write, &writer};
    const sdwhost_rendering rendering = RenderingOf(input, layout);

    sdwhost_result *converted = nullptr;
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
        sdwhost_render_memory(bytes.data(), bytes.size(), settings.options, &rendering, &converted);
    } else {
        if (settings.digests) record.sha256 = Sha256OfFile(input.path).value_or("");
        sdwhost_render_path(input.path.c_str(), settings.options, &rendering, &converted);
    }
    ResultPtr result(converted);
    if (!result || writer.OutOfMemory()) {
        record.status = DocumentStatus::Failed;
        record.reason = "out of memory";
    } else {
        RecordOutcome(result.get(), record);
    }
    job.output = std::move(output);
    const bool traced = settings.format->wantsTrace && job.output->WroteAnything();
    job.hasOutput = Keeps(record, traced, *job.output, place);
    Deliver(job, place);
    return job;
}

}  // namespace sdwcat
