// SPDX-License-Identifier: MIT
// sdwcat: converts StarOffice Writer documents to text, JSON or a call trace.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "cli/checked_write.h"
#include "cli/discovery.h"
#include "cli/document_job.h"
#include "cli/file_list.h"
#include "cli/manifest.h"
#include "cli/options.h"
#include "cli/output_sink.h"
#include "cli/progress.h"
#include "cli/summary.h"
#include "cli/worker_pool.h"
#include "sdwhost.h"

namespace {

constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kBadUsage = 2;

int BadUsage(const std::string &message) {
    std::fprintf(stderr, "sdwcat: %s\nTry 'sdwcat --help' for more information.\n",
                 message.c_str());
    return kBadUsage;
}

// Hands each result, in input order, to the output, the messages, the
// manifest and the counts.
class ResultReporter {
public:
    ResultReporter(sdwcat::OutputSink &sink, sdwcat::Manifest *manifest, sdwcat::Progress &progress)
        : sink_(sink), manifest_(manifest), progress_(progress) {}

    void operator()(const sdwcat::JobRequest &request, sdwcat::JobResult &result) {
        const sdwcat::Input &input = request.input;
        const size_t index = request.place.index;
        sdwcat::DocumentRecord &record = result.record;
        if (result.hasOutput && result.output) WriteSpooled(index, *result.output, record);
        for (const std::string &warning : record.warnings)
            progress_.Message("sdwcat: " + input.display + ": warning: " + warning);
        if (record.status == sdwcat::DocumentStatus::Failed ||
            record.status == sdwcat::DocumentStatus::Unreadable)
            progress_.Message("sdwcat: " + input.display + ": " + record.reason);
        if (manifest_)
            if (auto error = manifest_->Add(input, record)) sdwcat::EndRunAtOnce(*error);
        tally_.Count(record);
        problems_ = problems_ || sdwcat::IsProblem(record.status);
        progress_.Step(record.size.value_or(0));
    }

    const sdwcat::Tally &Totals() const { return tally_; }
    bool Problems() const { return problems_; }

private:
    void WriteSpooled(size_t index, sdwcat::DocumentOutput &output,
                      sdwcat::DocumentRecord &record) {
        if (auto error = sink_.Write(index, output)) {
            record.status = sdwcat::DocumentStatus::Failed;
            record.reason = *error;
        } else {
            record.outputFile = sink_.PathOf(index);
        }
    }

    sdwcat::OutputSink &sink_;
    sdwcat::Manifest *manifest_;
    sdwcat::Progress &progress_;
    sdwcat::Tally tally_;
    bool problems_ = false;
};

// Documents are converted in sdwcat itself with --jobs 1 and when the run is
// one file named alone; else in worker processes.
bool ConvertsInProcess(const sdwcat::Options &options, const std::vector<std::string> &arguments) {
    if (options.jobs <= 1) return true;
    std::error_code code;
    return arguments.size() == 1 && !options.filesFrom && arguments[0] != "-" &&
           !std::filesystem::is_directory(arguments[0], code);
}

// One document after the other, each written straight to its destination.
void ConvertInProcess(const sdwcat::NextJob &next, const sdwcat::JobSettings &settings,
                      sdwcat::OutputSink &sink, const sdwcat::TakeResult &take) {
    while (std::optional<sdwcat::JobRequest> request = next(nullptr)) {
        const size_t index = request->place.index;
        auto output = sdwcat::DocumentOutput::Direct(
            [&sink, index](std::string *error) { return sink.Open(index, error); });
        sdwcat::JobResult result;
        try {
            result =
                sdwcat::RunDocumentJob(request->place, request->input, settings, std::move(output));
        } catch (const std::exception &error) {
            result = sdwcat::JobResult{};
            result.record.reason = std::string("host failure: ") + error.what();
        }
        take(*request, result);
    }
}

// Standard output is closed at the end, so that an error only the close
// reports (a full disk behind a network file system) is not lost.
bool CloseStandardOutput() {
    if (::close(STDOUT_FILENO) == 0 || errno == EBADF || errno == EINTR) return true;
    std::fprintf(stderr, "sdwcat: cannot write standard output: %s\n", std::strerror(errno));
    return false;
}

struct OptionsFree {
    void operator()(sdwhost_options *options) const { sdwhost_options_free(options); }
};
using HostOptions = std::unique_ptr<sdwhost_options, OptionsFree>;

// The host library's options from the command line's; a message for a
// character set it does not take.
HostOptions MakeHostOptions(const sdwcat::Options &options, std::string *problem) {
    const int kind = sdwhost_charset_kind(options.charset.c_str());
    if (kind < 0) {
        *problem = "unknown character set: " + options.charset;
        return nullptr;
    }
    if (kind == 0) {
        *problem = "--charset wants an 8-bit character set; " + options.charset + " is not one";
        return nullptr;
    }
    HostOptions host(sdwhost_options_new());
    if (!host) throw std::bad_alloc();
    const bool extended = options.extended.value_or(options.format->extendedByDefault);
    if (sdwhost_options_set_charset(host.get(), options.charset.c_str()) != SDWHOST_OK ||
        sdwhost_options_set_page_styles(host.get(), options.pageStyles ? 1 : 0) != SDWHOST_OK ||
        sdwhost_options_set_extended(host.get(), extended ? 1 : 0) != SDWHOST_OK ||
        sdwhost_options_set_stop_every_paragraph(host.get(), options.stopEveryParagraph ? 1 : 0) !=
            SDWHOST_OK ||
        (options.bufferKib &&
         sdwhost_options_set_buffer_kib(host.get(), *options.bufferKib) != SDWHOST_OK)) {
        *problem = "the host library refused the options";
        return nullptr;
    }
    return host;
}

int Run(const sdwcat::Options &options) {
    auto started = std::chrono::steady_clock::now();
    std::string problem;
    HostOptions hostOptions = MakeHostOptions(options, &problem);
    if (!hostOptions) return BadUsage(problem);

    const std::vector<std::string> &arguments = options.inputs;
    // The list is read as its entries are converted, never ahead.
    std::unique_ptr<sdwcat::FileList> list;
    if (options.filesFrom) {
        std::string error;
        list =
            sdwcat::FileList::Open(*options.filesFrom, options.nullSeparated ? '\0' : '\n', &error);
        if (!list) return BadUsage(error);
    }
    std::optional<sdwcat::OutputSink> sink;
    std::optional<sdwcat::Manifest> manifest;
    try {
        sink.emplace(options.outputDir, options.format->extension);
        if (options.manifest) manifest.emplace(*options.manifest);
    } catch (const sdwcat::UsageError &error) {
        return BadUsage(error.what());
    }

    sdwcat::JobSettings settings{hostOptions.get(), options.format, manifest.has_value()};
    if (options.picturesDir) {
        std::error_code made;
        std::filesystem::create_directories(*options.picturesDir, made);
        if (made)
            return BadUsage("--pictures: " + options.picturesDir->string() + ": " + made.message());
        if (sdwhost_options_set_pictures(hostOptions.get(), options.picturesDir->c_str(),
                                         nullptr) != SDWHOST_OK)
            return BadUsage("--pictures: not taken");
        settings.picturesDir = *options.picturesDir;
    }
    if (options.maxMemoryMib &&
        (uint64_t(*options.maxMemoryMib) << 20) < sdwcat::kLargestCompoundFile) {
        settings.streamLimit = uint64_t(*options.maxMemoryMib) << 20;
        settings.streamLimitName =
            "--max-memory (" + std::to_string(*options.maxMemoryMib) + " MiB)";
    }
    // The inputs are found as they are converted; the progress bar needs
    // their number first, which a list (perhaps still being written) does
    // not give.
    const bool showProgress = !options.quiet && sdwcat::StandardErrorIsTerminal();
    const bool inProcess = ConvertsInProcess(options, arguments);
    sdwcat::InputSearch search(arguments, std::move(list));
    // What this run writes is never read back as its input.
    if (options.outputDir) search.Exclude(*options.outputDir, "the output directory of this run");
    if (options.picturesDir)
        search.Exclude(*options.picturesDir, "the pictures directory of this run");
    if (options.manifest) search.Exclude(*options.manifest, "the manifest of this run");
    std::deque<sdwcat::Input> foundFirst;
    std::optional<size_t> total;
    if (showProgress && !options.filesFrom) {
        while (std::optional<sdwcat::Input> input = search.Next())
            foundFirst.push_back(std::move(*input));
        total = foundFirst.size();
    }
    sdwcat::Progress progress(total, showProgress);
    sdwcat::AtEarlyEnd([&] { progress.Clear(); });
    ResultReporter reporter(*sink, manifest ? &*manifest : nullptr, progress);

    bool listFailureShown = false;
    const sdwcat::NextJob next = [&](int *waitFd) -> std::optional<sdwcat::JobRequest> {
        std::optional<sdwcat::Input> input;
        bool later = false;
        if (!foundFirst.empty()) {
            input = std::move(foundFirst.front());
            foundFirst.pop_front();
        } else if (waitFd) {
            input = search.NextReady(&later);
        } else {
            input = search.Next();
        }
        if (later) *waitFd = search.ListDescriptor();
        if (search.ListError() && !listFailureShown) {
            progress.Message("sdwcat: " + *search.ListError());
            listFailureShown = true;
        }
        if (!input) return std::nullopt;
        const size_t index = sink->Plan(*input);
        return sdwcat::JobRequest{sdwcat::PlaceOf(index, *sink, options.skipExisting),
                                  std::move(*input)};
    };
    const sdwcat::TakeResult take = [&](const sdwcat::JobRequest &request,
                                        sdwcat::JobResult &result) { reporter(request, result); };
    if (inProcess) {
        ConvertInProcess(next, settings, *sink, take);
    } else {
        const sdwcat::WorkerJob work = [&](const sdwcat::JobRequest &request) {
            return sdwcat::RunDocumentJob(
                request.place, request.input, settings,
                sdwcat::DocumentOutput::Spooled(sdwcat::kWorkerSpoolMemory));
        };
        const sdwcat::LostJob lost = [&](const sdwcat::JobRequest &request,
                                         const std::string &reason) {
            return sdwcat::FailedJob(request.place, request.input, settings, reason);
        };
        const sdwcat::PoolSettings pool{
            options.jobs, options.timeoutSeconds, options.maxMemoryMib,
            [&progress](const std::string &notice) { progress.Message("sdwcat: " + notice); }};
        sdwcat::RunInWorkers(pool, next, work, lost, take);
    }
    progress.Clear();

    bool written = CloseStandardOutput();
    if (auto error = sink->Flush()) {
        std::fprintf(stderr, "sdwcat: %s\n", error->c_str());
        written = false;
    }
    if (manifest)
        if (auto error = manifest->Close()) {
            std::fprintf(stderr, "sdwcat: %s\n", error->c_str());
            written = false;
        }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!options.quiet)
        std::fprintf(stderr, "%s\n", sdwcat::SummaryLine(reporter.Totals(), seconds).c_str());
    return reporter.Problems() || !written || search.ListError() ? kSomeFailed : kAllConverted;
}

// A standard stream closed by the caller is held by /dev/null opened the
// wrong way round, so that its reads and writes still fail (EBADF) and no
// file opened later (the manifest, an output file) takes its number and
// gets what was meant for it.
void HoldClosedStandardStreams() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// --help and --version fail like any other output.
int Show(const std::string &text) {
    if (auto error = sdwcat::WriteStandardOutput(text)) {
        std::fprintf(stderr, "sdwcat: %s\n", error->c_str());
        return kSomeFailed;
    }
    return CloseStandardOutput() ? kAllConverted : kSomeFailed;
}

// Each document allocates and frees about the same few megabytes. Fixed
// thresholds keep that memory in the heap from one document to the next
// instead of returning it to the kernel and faulting it in again each time.
void SettleHeap() {
    constexpr int kTrimThreshold = 64 << 20;
    constexpr int kTopPad = 4 << 20;
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
}

}  // namespace

int main(int argc, char **argv) {
    SettleHeap();
    HoldClosedStandardStreams();
    try {
        sdwcat::Options options = sdwcat::ParseOptions({argv + 1, argv + argc});
        if (options.help) return Show(sdwcat::HelpText());
        if (options.version) return Show(sdwcat::VersionText());
        return Run(options);
    } catch (const sdwcat::UsageError &error) {
        return BadUsage(error.what());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sdwcat: %s\n", error.what());
        return kSomeFailed;
    }
}
