// SPDX-License-Identifier: MIT
// sdwcat: converts StarOffice Writer documents to text, JSON or a call trace.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/checked_write.h"
#include "cli/manifest.h"
#include "cli/options.h"
#include "cli/output_sink.h"
#include "cli/progress.h"
#include "cli/summary.h"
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

// The batch's callbacks: each input's output to the sink, and each result,
// in input order, to the messages, the manifest and the counts.
class RunReporter {
public:
    RunReporter(sdwcat::OutputSink &sink, sdwcat::Manifest *manifest, sdwcat::Progress &progress,
                bool skipExisting)
        : sink_(sink), manifest_(manifest), progress_(progress), skipExisting_(skipExisting) {}

    sdwhost_batch_callbacks Callbacks() {
        sdwhost_batch_callbacks callbacks{};
        callbacks.size = sizeof callbacks;
        callbacks.place = [](void *user, const sdwhost_batch_input *input,
                             sdwhost_batch_place *place) { Of(user).Place(*input, *place); };
        callbacks.open = [](void *user, size_t index) { return Of(user).Open(index); };
        callbacks.write = [](void *user, size_t, const char *bytes, size_t length) {
            return Of(user).Failure(Of(user).destination_->Write({bytes, length}));
        };
        callbacks.close = [](void *user, size_t) {
            return Of(user).Failure(std::exchange(Of(user).destination_, nullptr)->Close());
        };
        callbacks.abandon = [](void *user, size_t) {
            std::exchange(Of(user).destination_, nullptr)->Abandon();
        };
        callbacks.result = [](void *user, const sdwhost_batch_result *result) {
            Of(user).Take(*result);
        };
        callbacks.notice = [](void *user, const char *message) {
            Of(user).progress_.Message(std::string("sdwcat: ") + message);
        };
        callbacks.counted = [](void *user, size_t inputs) { Of(user).progress_.Total(inputs); };
        if (!sink_.ToDirectory())
            callbacks.write_outputs = [](void *user, const sdwhost_batch_piece *pieces,
                                         size_t count, size_t *written) {
                return Of(user).Failure(sdwcat::OutputSink::WriteToStream(pieces, count, written));
            };
        return callbacks;
    }

    const sdwcat::Tally &Totals() const { return tally_; }
    bool Problems() const { return problems_; }

private:
    static RunReporter &Of(void *user) { return *static_cast<RunReporter *>(user); }

    void Place(const sdwhost_batch_input &input, sdwhost_batch_place &place) {
        const size_t index = sink_.Plan(input);
        output_ = sink_.PathOf(index);
        place.output = output_.c_str();
        place.output_exists = skipExisting_ && sink_.OutputExists(index) ? 1 : 0;
    }

    const char *Open(size_t index) {
        destination_ = sink_.Open(index, &error_);
        return destination_ ? nullptr : error_.c_str();
    }

    const char *Failure(std::optional<std::string> error) {
        if (!error) return nullptr;
        error_ = std::move(*error);
        return error_.c_str();
    }

    void Take(const sdwhost_batch_result &result) {
        const std::string display = result.input->path;
        for (size_t i = 0; i < result.warning_count; ++i)
            progress_.Message("sdwcat: " + display + ": warning: " + result.warnings[i]);
        if (result.outcome == SDWHOST_OUTCOME_FAILED ||
            result.outcome == SDWHOST_OUTCOME_UNREADABLE)
            progress_.Message("sdwcat: " + display + ": " + result.reason);
        if (manifest_)
            if (auto error = manifest_->Add({result.manifest_line, result.manifest_line_length}))
                sdwcat::EndRunAtOnce(*error);
        tally_.Count(result);
        problems_ = problems_ || sdwhost_outcome_is_problem(result.outcome);
        progress_.Step(result.has_file_size ? result.file_size : 0);
    }

    sdwcat::OutputSink &sink_;
    sdwcat::Manifest *manifest_;
    sdwcat::Progress &progress_;
    bool skipExisting_;
    std::unique_ptr<sdwcat::Destination> destination_;  // the output being written
    std::string output_;                                // the last input's output file
    std::string error_;                                 // the last failure told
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

struct BatchFree {
    void operator()(sdwhost_batch *batch) const { sdwhost_batch_free(batch); }
};
using Batch = std::unique_ptr<sdwhost_batch, BatchFree>;

// The batch of the command line's inputs and settings; a message for what
// it does not take.
Batch MakeBatch(const sdwcat::Options &options, const sdwhost_options *hostOptions,
                std::string *problem) {
    Batch batch(sdwhost_batch_new());
    if (!batch) throw std::bad_alloc();
    for (const std::string &input : options.inputs)
        if (sdwhost_batch_add_input(batch.get(), input.c_str()) != SDWHOST_OK) {
            *problem = "the host library refused the input " + input;
            return nullptr;
        }
    // The list is read as its entries are converted, never ahead.
    if (options.filesFrom &&
        sdwhost_batch_add_list(batch.get(), options.filesFrom->c_str(),
                               options.nullSeparated ? '\0' : '\n') != SDWHOST_OK) {
        const char *error = sdwhost_batch_list_error(batch.get());
        *problem = error ? error : "the host library refused the list";
        return nullptr;
    }
    // What this run writes is never read back as its input.
    if (options.outputDir)
        sdwhost_batch_exclude(batch.get(), options.outputDir->c_str(),
                              "the output directory of this run");
    if (options.manifest)
        sdwhost_batch_exclude(batch.get(), options.manifest->c_str(), "the manifest of this run");
    const unsigned jobs = ConvertsInProcess(options, options.inputs) ? 1 : options.jobs;
    if (sdwhost_batch_set_options(batch.get(), hostOptions) != SDWHOST_OK ||
        sdwhost_batch_set_layout(batch.get(), options.format->layout) != SDWHOST_OK ||
        sdwhost_batch_set_jobs(batch.get(), jobs) != SDWHOST_OK ||
        sdwhost_batch_set_timeout(batch.get(), options.timeoutSeconds) != SDWHOST_OK ||
        sdwhost_batch_set_max_memory(batch.get(), options.maxMemoryMib.value_or(0)) != SDWHOST_OK ||
        sdwhost_batch_set_manifest(batch.get(), options.manifest ? 1 : 0) != SDWHOST_OK) {
        *problem = "the host library refused the run's settings";
        return nullptr;
    }
    return batch;
}

int Run(const sdwcat::Options &options) {
    auto started = std::chrono::steady_clock::now();
    std::string problem;
    HostOptions hostOptions = MakeHostOptions(options, &problem);
    if (!hostOptions) return BadUsage(problem);
    Batch batch = MakeBatch(options, hostOptions.get(), &problem);
    if (!batch) return BadUsage(problem);

    std::optional<sdwcat::OutputSink> sink;
    std::optional<sdwcat::Manifest> manifest;
    try {
        sink.emplace(options.outputDir, options.format->extension);
        if (options.manifest) manifest.emplace(*options.manifest);
    } catch (const sdwcat::UsageError &error) {
        return BadUsage(error.what());
    }

    // The pictures go where --pictures says, written by the host library
    // as each document converts; that folder is never read back as input.
    if (options.picturesDir) {
        std::error_code made;
        std::filesystem::create_directories(*options.picturesDir, made);
        if (made)
            return BadUsage("--pictures: " + options.picturesDir->string() + ": " + made.message());
        if (sdwhost_options_set_pictures(hostOptions.get(), options.picturesDir->c_str(),
                                         nullptr) != SDWHOST_OK)
            return BadUsage("--pictures: not taken");
        sdwhost_batch_exclude(batch.get(), options.picturesDir->c_str(),
                              "the pictures directory of this run");
    }
    // The inputs are found as they are converted; the progress bar needs
    // their number first, which a list (perhaps still being written) does
    // not give.
    const bool showProgress = !options.quiet && sdwcat::StandardErrorIsTerminal();
    if (showProgress && !options.filesFrom) sdwhost_batch_set_count_first(batch.get(), 1);
    sdwcat::Progress progress(std::nullopt, showProgress);
    sdwcat::AtEarlyEnd([&] { progress.Clear(); });
    RunReporter reporter(*sink, manifest ? &*manifest : nullptr, progress, options.skipExisting);
    const sdwhost_batch_callbacks callbacks = reporter.Callbacks();
    const sdwhost_status ran = sdwhost_batch_run(batch.get(), &callbacks, &reporter);
    progress.Clear();
    if (ran == SDWHOST_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();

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
    return reporter.Problems() || !written || ran != SDWHOST_OK ? kSomeFailed : kAllConverted;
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
// Under a limit of the address space (ulimit -v) the heap is left to grow
// as it needs: a pad of megabytes would take room the limit leaves for the
// documents.
void SettleHeap() {
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) return;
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
