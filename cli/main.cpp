// sdwcat: converts StarOffice Writer documents to text, JSON or a call trace.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "cli/discovery.h"
#include "cli/document_job.h"
#include "cli/file_list.h"
#include "cli/options.h"
#include "cli/ordered_jobs.h"
#include "cli/output_sink.h"
#include "cli/progress.h"
#include "cli/summary.h"
#include "host/charset.h"
#include "host/conversion.h"

namespace {

constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kBadUsage = 2;

int BadUsage(const std::string &message) {
    std::fprintf(stderr, "sdwcat: %s\nTry 'sdwcat --help' for more information.\n",
                 message.c_str());
    return kBadUsage;
}

// Hands each result, in input order, to the output and the messages.
class ResultReporter {
public:
    ResultReporter(const std::vector<sdwcat::Input> &inputs, sdwcat::OutputSink &sink,
                   sdwcat::Progress &progress)
        : inputs_(inputs), sink_(sink), progress_(progress) {}

    void operator()(size_t index, sdwcat::JobResult &result) {
        const sdwcat::Input &input = inputs_[index];
        for (const std::string &warning : result.warnings)
            progress_.Message("sdwcat: " + input.display + ": warning: " + warning);
        if (result.hasOutput && result.output) {
            if (auto error = sink_.Write(input, *result.output)) {
                result.outcome = sdwcat::JobOutcome::Failed;
                result.error = *error;
            }
        }
        Count(input, result);
        progress_.Step();
    }

    const sdwcat::Tally &Totals() const { return tally_; }

private:
    void Count(const sdwcat::Input &input, const sdwcat::JobResult &result) {
        if (result.outcome == sdwcat::JobOutcome::PassedOver) {
            ++tally_.passedOver;
            return;
        }
        ++tally_.documents;
        tally_.characters += result.characters;
        if (result.outcome == sdwcat::JobOutcome::Failed) {
            ++tally_.failed;
            progress_.Message("sdwcat: " + input.display + ": " + result.error);
        }
    }

    const std::vector<sdwcat::Input> &inputs_;
    sdwcat::OutputSink &sink_;
    sdwcat::Progress &progress_;
    sdwcat::Tally tally_;
};

// The output of document index: straight to its destination when documents
// are converted one at a time, else spooled until its turn.
std::unique_ptr<sdwcat::DocumentOutput> OutputFor(size_t index, bool direct,
                                                  const std::vector<sdwcat::Input> &inputs,
                                                  sdwcat::OutputSink &sink) {
    if (!direct) return sdwcat::DocumentOutput::Spooled();
    return sdwcat::DocumentOutput::Direct(
        [&sink, &input = inputs[index]](std::string *error) { return sink.Open(input, error); });
}

// Appends the paths of --files-from to the inputs, after those of the command line.
std::optional<std::string> ReadListedInputs(const sdwcat::Options &options,
                                            std::vector<std::string> &inputs) {
    const std::string &name = *options.filesFrom;
    std::FILE *list = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!list) return "cannot read the list " + name + ": " + std::strerror(errno);
    bool read = sdwcat::ReadFileList(list, options.nullSeparated ? '\0' : '\n', inputs);
    int error = errno;
    if (list != stdin) std::fclose(list);
    if (!read) return "cannot read the list " + name + ": " + std::strerror(error);
    return std::nullopt;
}

int Run(const sdwcat::Options &options) {
    auto started = std::chrono::steady_clock::now();
    std::optional<sdwhost::Charset> charset;
    std::optional<sdwhost::DocumentCharsets> documentCharsets;
    try {
        if (options.charset == "auto") documentCharsets.emplace();
        else charset.emplace(options.charset);
    } catch (const std::invalid_argument &error) {
        return BadUsage(error.what());
    }
    if (options.bufferKib) sdwhost::SetReaderBufferKib(*options.bufferKib);
    std::optional<sdwcat::OutputSink> sink;
    try {
        sink.emplace(options.outputDir, *options.format);
    } catch (const sdwcat::UsageError &error) {
        return BadUsage(error.what());
    }

    std::vector<std::string> arguments = options.inputs;
    if (options.filesFrom) {
        if (auto error = ReadListedInputs(options, arguments)) return BadUsage(*error);
    }
    std::vector<sdwcat::Input> inputs = sdwcat::DiscoverInputs(arguments);
    sdwcat::JobSettings settings{charset ? &*charset : nullptr,
                                 documentCharsets ? &*documentCharsets : nullptr, options.format,
                                 options.pageStyles, options.stopEveryParagraph};
    sdwcat::Progress progress(inputs.size(), sdwcat::StandardErrorIsTerminal());
    ResultReporter reporter(inputs, *sink, progress);
    const bool direct = options.jobs <= 1 || inputs.size() <= 1;
    sdwcat::RunOrdered(
        inputs.size(), options.jobs,
        [&](size_t index) {
            return sdwcat::RunDocumentJob(inputs[index], settings,
                                          OutputFor(index, direct, inputs, *sink));
        },
        [&](size_t index, sdwcat::JobResult &result) { reporter(index, result); });
    std::fflush(stdout);
    progress.Clear();

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "%s\n", sdwcat::SummaryLine(reporter.Totals(), seconds).c_str());
    return reporter.Totals().failed ? kSomeFailed : kAllConverted;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        sdwcat::Options options = sdwcat::ParseOptions({argv + 1, argv + argc});
        if (options.help) {
            std::fputs(sdwcat::HelpText().c_str(), stdout);
            return kAllConverted;
        }
        return Run(options);
    } catch (const sdwcat::UsageError &error) {
        return BadUsage(error.what());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sdwcat: %s\n", error.what());
        return kSomeFailed;
    }
}
