// SPDX-License-Identifier: MIT
#include "cli/document_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/document_status.h"
#include "cli/formats.h"
#include "cli/output_names.h"
#include "cli/sha256.h"
#include "host/conversion.h"

namespace sdwcat {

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

// Converts the input from the one open file, filling in the record's size,
// time stamp and digest from it.
sdwhost::ConversionResult Convert(const Input &input, const JobSettings &settings,
                                  const sdwhost::ConversionSettings &conversion,
                                  DocumentRecord &record) {
    const int fd = OpenInput(input);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        CloseInput(input, fd);
        return sdwhost::ConvertFile(input.path, conversion);
    }
    if (Examine(input, status, record)) {
        if (settings.digests) record.sha256 = DigestOfOpenFile(fd);
        return sdwhost::ConvertOpenFile(fd, input.path, conversion);
    }
    // Read once: a pipe cannot be read again for its digest.
    Stream stream = ReadStream(fd, settings);
    CloseInput(input, fd);
    if (stream.error) {
        sdwhost::ConversionResult result;
        result.error = sdwhost::DocumentError(sdwhost::ProblemKind::HostFailure, *stream.error);
        return result;
    }
    if (stream.whole) {
        if (settings.digests) {
            Sha256 digest;
            digest.Update(stream.bytes.data(), stream.bytes.size());
            record.sha256 = digest.HexDigest();
        }
        record.size = stream.bytes.size();
    }
    return sdwhost::ConvertBytes(std::move(stream.bytes), conversion);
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

}  // namespace

JobPlace PlaceOf(size_t index, const OutputSink &sink, bool skipExisting) {
    return JobPlace{index, sink.PathOf(index), skipExisting && sink.OutputExists(index)};
}

JobResult FailedJob(const JobPlace &place, const Input &input, const JobSettings &settings,
                    const std::string &reason) {
    JobResult job;
    DocumentRecord &record = job.record;
    ExamineOnly(input, settings, record);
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
    std::unique_ptr<DocumentRenderer> renderer = settings.format->makeRenderer(
        {input.display, settings.pageStyles, settings.extended}, *output);
    sdwhost::ConversionSettings conversion;
    conversion.charset = settings.charset;
    conversion.documentCharsets = settings.documentCharsets;
    conversion.stopEveryParagraph = settings.stopEveryParagraph;
    conversion.ownBodyText = settings.extended;
    conversion.readSideStorage = settings.extended;
    if (settings.extended && settings.picturesDir) {
        conversion.picturesDirectory = settings.picturesDir;
        conversion.picturePrefix = SafeStem(input.display) + "-";
    }
    conversion.recordTrace = settings.format->wantsTrace;
    conversion.listener = renderer.get();

    sdwhost::ConversionResult result = Convert(input, settings, conversion, record);
    RecordOutcome(input, result, record);
    for (const sdwhost::Picture &picture : result.model.pictures)
        if (picture.file)
            record.pictureFiles.push_back((*settings.picturesDir / *picture.file).string());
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
