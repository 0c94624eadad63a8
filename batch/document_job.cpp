// SPDX-License-Identifier: MIT
#include "batch/document_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "batch/sha256.h"
#include "host/examined_file.h"

namespace sdwbatch {

namespace {

constexpr size_t kReadPiece = 1 << 16;
constexpr size_t kSignatureSize = 8;
constexpr uint8_t kOle2Signature[kSignatureSize] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Size and time stamp of the file as opened, for the manifest and the
// progress rates; whether it is a regular file. Standard input has neither
// and is read as a stream.
bool Examine(const Input &input, const struct stat &status, DocumentRecord &record) {
    if (input.standardInput) return false;
    const bool regular = S_ISREG(status.st_mode);
    if (regular) record.size = static_cast<uint64_t>(status.st_size);
    record.modifiedSeconds = static_cast<int64_t>(status.st_mtime);
    return regular;
}

// The input opened once: its size, time stamp and digest are taken from
// the open file that is converted, so they describe that file whatever is
// renamed onto its path meanwhile. -1 when it cannot be opened (the host
// then says why).
int OpenInput(const Input &input) {
    if (input.standardInput) return STDIN_FILENO;
    int fd;
    do fd = ::open(input.path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void CloseInput(const Input &input, int fd) {
    if (fd >= 0 && !input.standardInput) ::close(fd);
}

// The digest of a regular file read through fd from its start, leaving its
// offset where it was; empty when it cannot be read.
std::string DigestOfOpenFile(int fd) {
    Sha256 digest;
    std::vector<uint8_t> buffer(kReadPiece);
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) return digest.HexDigest();
        digest.Update(buffer.data(), static_cast<size_t>(n));
        at += n;
    }
}

// A stream (standard input, a pipe, a device) read into memory: its first
// bytes are looked at before the rest is read, so one that is not a
// compound file (/dev/zero, a text) is not read further, and one longer
// than the limit is given up.
struct Stream {
    std::vector<uint8_t> bytes;
    bool whole = false;                // read to its end
    std::optional<std::string> error;  // set: not converted, for this reason
};

Stream ReadStream(int fd, const JobSettings &settings) {
    Stream stream;
    uint8_t buffer[kReadPiece];
    for (;;) {
        const size_t want = stream.bytes.size() < kSignatureSize
                                ? kSignatureSize - stream.bytes.size()
                                : kReadPiece;
        ssize_t count = ::read(fd, buffer, want);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            stream.error = std::string("read error (") + std::strerror(errno) + ")";
            return stream;
        }
        if (count == 0) {
            stream.whole = true;
            return stream;
        }
        if (stream.bytes.size() + static_cast<uint64_t>(count) > settings.streamLimit) {
            stream.error = "larger than " + settings.streamLimitName + "; not read further";
            return stream;
        }
        stream.bytes.insert(stream.bytes.end(), buffer, buffer + count);
        if (stream.bytes.size() == kSignatureSize &&
            std::memcmp(stream.bytes.data(), kOle2Signature, kSignatureSize) != 0)
            return stream;  // the host names what it is not
    }
}

// Converts the input from the one open file into the rendering, filling in
// the record's size, time stamp and digest from it. Returns the host's
// result; null with notRead set when the input was not converted (a stream
// too long, or one that could not be read).
sdwhost_result *Convert(const Input &input, const JobSettings &settings,
                        const sdwhost_rendering &rendering, DocumentRecord &record,
                        std::optional<std::string> &notRead) {
    sdwhost_result *converted = nullptr;
    const int fd = OpenInput(input);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        CloseInput(input, fd);
        sdwhost_render_path(input.path.c_str(), settings.options, &rendering, &converted);
        return converted;
    }
    if (Examine(input, status, record)) {
        if (settings.digests) record.sha256 = DigestOfOpenFile(fd);
        sdwhost_lib::RenderExaminedFile(fd, input.path.c_str(), status, settings.options,
                                        &rendering, &converted);
        CloseInput(input, fd);
        return converted;
    }
    // Read once: a pipe cannot be read again for its digest.
    Stream stream = ReadStream(fd, settings);
    CloseInput(input, fd);
    if (stream.error) {
        notRead = *stream.error;
        return nullptr;
    }
    if (stream.whole) {
        if (settings.digests) {
            Sha256 digest;
            digest.Update(stream.bytes.data(), stream.bytes.size());
            record.sha256 = digest.HexDigest();
        }
        record.size = stream.bytes.size();
    }
    sdwhost_render_memory(stream.bytes.data(), stream.bytes.size(), settings.options, &rendering,
                          &converted);
    return converted;
}

// The input's facts for a job that does not convert it: size and time
// stamp, and the digest when asked, from one open file. Only a regular file
// is opened, so a FIFO without a writer (whose worker timed out) cannot
// stop the run here.
void ExamineOnly(const Input &input, const JobSettings &settings, DocumentRecord &record) {
    struct stat status {};
    if (input.standardInput || ::stat(input.path.c_str(), &status) != 0) return;
    if (!S_ISREG(status.st_mode)) {
        Examine(input, status, record);
        return;
    }
    const int fd = ::open(input.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &status) == 0 && Examine(input, status, record) && settings.digests)
        record.sha256 = DigestOfOpenFile(fd);
    CloseInput(input, fd);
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

// The pictures the conversion wrote, as paths below the pictures directory.
void RecordPictures(const sdwhost_result *result, const JobSettings &settings,
                    DocumentRecord &record) {
    const sdwhost_document *document = sdwhost_result_document(result);
    if (!settings.picturesDir || !document) return;
    for (size_t i = 0, n = sdwhost_document_picture_count(document); i < n; ++i)
        if (const char *file = sdwhost_document_picture_file(document, i))
            record.pictureFiles.push_back((*settings.picturesDir / file).string());
}

}  // namespace

JobResult FailedJob(const JobPlace &place, const Input &input, const JobSettings &settings,
                    const std::string &reason) {
    JobResult job;
    DocumentRecord &record = job.record;
    ExamineOnly(input, settings, record);
    record.status = DocumentStatus::Failed;
    record.reason = reason;
    job.output = DocumentOutput::Spooled();
    OutputWriter writer{job.output.get(), nullptr};
    const sdwhost_output output{settings.layout, OutputWriter::Write, &writer};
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
        record.status = input.passOver ? DocumentStatus::PassedOver : DocumentStatus::Unreadable;
        record.reason = *input.error;
        return job;
    }
    if (place.outputExists) {
        record.status = DocumentStatus::PassedOver;
        record.reason = "its output exists";
        record.outputFile = place.outputPath;
        ExamineOnly(input, settings, record);
        return job;
    }
    OutputWriter writer{output.get(), nullptr};
    const sdwhost_output layout{settings.layout, OutputWriter::Write, &writer};
    const sdwhost_rendering rendering = RenderingOf(input, layout);

    std::optional<std::string> notRead;
    ResultPtr result(Convert(input, settings, rendering, record, notRead));
    if (notRead) {
        record.status = DocumentStatus::Failed;
        record.reason = *notRead;
        if (sdwhost_render_failure(&rendering, settings.options, SDWHOST_OUTCOME_FAILED,
                                   notRead->c_str(), nullptr, 0) == SDWHOST_ERROR_OUT_OF_MEMORY)
            throw std::bad_alloc();
    } else if (!result || writer.OutOfMemory()) {
        record.status = DocumentStatus::Failed;
        record.reason = "out of memory";
    } else {
        RecordOutcome(result.get(), record);
        RecordPictures(result.get(), settings, record);
    }
    job.output = std::move(output);
    const bool traced = settings.layout == SDWHOST_LAYOUT_TRACE && job.output->WroteAnything();
    job.hasOutput = Keeps(record, traced, *job.output, place);
    Deliver(job, place);
    return job;
}

}  // namespace sdwbatch
