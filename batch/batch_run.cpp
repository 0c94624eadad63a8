// SPDX-License-Identifier: MIT
// One run of a batch: the inputs searched as they are converted, each
// converted in the calling process (one job) or by the worker pool, and the
// results handed to the caller in input order, each after its output.
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "batch/discovery.h"
#include "batch/document_job.h"
#include "batch/document_output.h"
#include "batch/worker_pool.h"
#include "host/options.h"
#include "sdwhost.h"

namespace sdwbatch {

namespace {

// An input's output, through the caller's callbacks.
class CallerDestination final : public Destination {
public:
    // The callbacks are held by reference, so a destination must not outlive the run. The index
    // goes with each call and tells the caller which input is meant.
    CallerDestination(const sdwhost_batch_callbacks &callbacks, void *user, size_t index)
        : callbacks_(callbacks), user_(user), index_(index) {}

    std::optional<std::string> Write(std::string_view bytes) override {
        // Without a write callback the bytes are dropped and the write counts as done.
        if (!callbacks_.write) return std::nullopt;
        return Failure(callbacks_.write(user_, index_, bytes.data(), bytes.size()));
    }

    std::optional<std::string> Close() override {
        if (!callbacks_.close) return std::nullopt;
        return Failure(callbacks_.close(user_, index_));
    }

    void Abandon() override {
        if (callbacks_.abandon) callbacks_.abandon(user_, index_);
    }

private:
    static std::optional<std::string> Failure(const char *error) {
        // Null means success; any other text, even an empty one, is a failure. It is copied so
        // that the reason does not depend on how long the caller's pointer lasts.
        if (!error) return std::nullopt;
        return std::string(error);
    }

    const sdwhost_batch_callbacks &callbacks_;
    void *user_;
    size_t index_;
};

// user is the std::string whose address ManifestLine passes. Each call appends, so a line may
// arrive in pieces.
int AppendTo(void *user, const char *bytes, size_t length) {
    static_cast<std::string *>(user)->append(bytes, length);
    return 0;
}

// The input's line of the manifest, written by the host library.
std::string ManifestLine(const Input &input, const DocumentRecord &record,
                         const std::vector<const char *> &warnings) {
    // The entry only borrows: its pointers lead into input, record and the arrays of warnings and
    // pictures, which must stay unchanged until the line is written.
    sdwhost_manifest_entry entry{};
    entry.size = sizeof entry;
    entry.path = input.display.c_str();
    // The flag tells an unknown size from an empty file, since file_size is 0 for both. The
    // modified time works the same way.
    entry.has_file_size = record.size.has_value();
    entry.file_size = record.size.value_or(0);
    entry.has_modified = record.modifiedSeconds.has_value();
    entry.modified = record.modifiedSeconds.value_or(0);
    entry.sha256 = record.sha256.c_str();
    // The cast needs DocumentStatus and sdwhost_outcome to keep the same numbers. Report depends
    // on this too.
    entry.outcome = static_cast<sdwhost_outcome>(record.status);
    entry.reason = record.reason.c_str();
    entry.warnings = warnings.data();
    entry.warning_count = warnings.size();
    entry.output = record.outputFile.c_str();
    std::vector<const char *> pictures;
    for (const std::string &file : record.pictureFiles) pictures.push_back(file.c_str());
    // Taken only after the loop, because push_back may move the array.
    entry.pictures = pictures.data();
    entry.picture_count = pictures.size();
    std::string line;
    if (sdwhost_write_manifest_line(&entry, AppendTo, &line) != SDWHOST_OK) throw std::bad_alloc();
    return line;
}

// Drives one run from search to result. Next hands out numbered requests, to the loop in
// ConvertInProcess or to the pool. In process, the output goes to the caller during conversion and
// Report follows. With the pool, Convert makes the result and Take passes it on, either at once
// through TakeAlone or held until Taken writes several together. These paths end in Report, the
// one place that calls the result callback.
class Run final : public PoolWork {
public:
    // The list and the found inputs are moved out of the batch, which is why a batch can be
    // searched only once.
    Run(sdwhost_batch &batch, const sdwhost_batch_callbacks &callbacks, void *user)
        : batch_(batch),
          callbacks_(callbacks),
          user_(user),
          search_(batch.inputs, std::move(batch.list), std::move(batch.found)) {
        settings_.options = batch.options;
        settings_.layout = batch.layout;
        settings_.digests = batch.manifest;
        // The options write the pictures; their names go in the records.
        if (batch.options && !batch.options->picturesDirectory.empty())
            settings_.picturesDir = batch.options->picturesDirectory;
        // The limit is given in MiB and compared in bytes: 64 becomes 67,108,864. One at or above
        // kLargestCompoundFile leaves the stream limit at its default.
        if (batch.maxMemoryMib && (batch.maxMemoryMib << 20) < kLargestCompoundFile) {
            settings_.streamLimit = batch.maxMemoryMib << 20;
            settings_.streamLimitName =
                "--max-memory (" + std::to_string(batch.maxMemoryMib) + " MiB)";
        }
        // Must come before the first search. Exclude looks the path up now and remembers its
        // device and inode, so a path that does not exist yet excludes nothing, while another hard
        // link to the same file is excluded too.
        for (const auto &[path, reason] : batch.excluded) search_.Exclude(path, reason);
    }

    void Go() {
        // Counting means finishing the search first, waiting wherever it waits. With a list that
        // has a descriptor this is skipped, and counted is not called.
        if (batch_.countFirst && search_.ListDescriptor() < 0) {
            while (std::optional<Input> input = search_.Next())
                foundFirst_.push_back(std::move(*input));
            if (callbacks_.counted) callbacks_.counted(user_, foundFirst_.size());
        }
        // The timeout is used only on the pool's side. In process, the memory setting acts only
        // through the stream limit set in the constructor.
        if (batch_.jobs <= 1 && !batch_.isolated) {
            ConvertInProcess();
        } else {
            PoolSettings pool;
            pool.workers = batch_.jobs;
            pool.timeoutSeconds = batch_.timeoutSeconds;
            if (batch_.maxMemoryMib) pool.memoryMib = batch_.maxMemoryMib;
            if (batch_.workers) {
                // Needed only for kept workers, which may have been started by a run with other
                // settings.
                pool.conversion = Conversion();
                batch_.workers->kept.Run(pool, *this);
            } else {
                RunInWorkers(pool, *this);
            }
        }
        // Copied to the batch because search_ ends with this run, while the caller may ask for the
        // error afterwards.
        if (search_.ListError()) batch_.listError = *search_.ListError();
    }

    // Everything a worker's conversion takes from this run (settings_ and
    // the manifest), in words: kept workers started by a run with other
    // words are not used.
    std::string Conversion() const {
        std::string words =
            std::to_string(settings_.layout) + '\n' + std::to_string(batch_.manifest) + '\n' +
            std::to_string(settings_.digests) + '\n' +
            (settings_.picturesDir ? "+" + settings_.picturesDir->string() : "-") + '\n' +
            std::to_string(settings_.streamLimit) + '\n' + settings_.streamLimitName + '\n';
        if (const sdwhost_options *options = settings_.options)
            words += "options\n" + (options->charset ? options->charset->Name() : "auto") + '\n' +
                     std::to_string(options->pageStyles) + std::to_string(options->extended) +
                     std::to_string(options->picturePrefixFromName) +
                     std::to_string(options->stopEveryParagraph) + '\n' +
                     std::to_string(options->bufferKib) + '\n' + options->picturesDirectory + '\n' +
                     options->picturePrefix + '\n';
        return words;
    }

    std::optional<JobRequest> Next(int *waitFd) override {
        std::optional<Input> input;
        bool later = false;
        // Tested before the inputs counted in advance, so a stop also leaves those unconverted.
        if (batch_.stopped.load(std::memory_order_relaxed)) return std::nullopt;
        if (!foundFirst_.empty()) {
            input = std::move(foundFirst_.front());
            foundFirst_.pop_front();
        } else if (waitFd) {
            // With waitFd the caller must not be held up, so this search returns at once when the
            // list has no entry ready yet.
            input = search_.NextReady(&later);
        } else {
            input = search_.Next();
        }
        // An empty return has two meanings: with *waitFd set, more may come once that descriptor
        // is ready; with it left alone, there is nothing more to hand out. later is set only by
        // NextReady, so waitFd is not null here.
        if (later) *waitFd = search_.ListDescriptor();
        if (search_.ListError() && !listFailureShown_) {
            Notice(*search_.ListError());
            listFailureShown_ = true;
        }
        if (!input) return std::nullopt;
        // The index counts inputs as they are handed out, from 0, including those that carry an
        // error instead of a file to convert.
        JobRequest request{JobPlace{found_++, {}, false}, std::move(*input)};
        if (callbacks_.place) {
            // A named local, because described points into it during the callback.
            const std::string folder = request.input.folderBelowRoot.string();
            const sdwhost_batch_input described = Describe(request, folder);
            sdwhost_batch_place place{};
            place.size = sizeof place;
            callbacks_.place(user_, &described, &place);
            // Without an answer the path stays empty, which Joins takes to mean the shared stream.
            if (place.output) request.place.outputPath = place.output;
            request.place.outputExists = place.output_exists != 0;
        }
        return request;
    }

    // In a worker: the manifest line is written here too, for the output
    // written as planned; the parent writes it again only when it is not.
    JobResult Convert(const JobRequest &request, std::unique_ptr<DocumentOutput> output) override {
        JobResult result =
            RunDocumentJob(request.place, request.input, settings_, std::move(output));
        if (batch_.manifest) {
            // A copy, so that result.record does not name an output before the parent has really
            // written it.
            DocumentRecord planned = result.record;
            if (result.hasOutput) planned.outputFile = request.place.outputPath;
            result.manifestLine = ManifestLine(request.input, planned, WarningTexts(planned));
        }
        return result;
    }

    JobResult Lost(const JobRequest &request, const std::string &reason) override {
        return FailedJob(request.place, request.input, settings_, reason);
    }

    // A worker's output is handed to the caller when its turn comes. Outputs
    // to the one stream that are held in memory wait to go out together
    // (write_outputs): a run of them ends at a result that is not plainly
    // converted, so that what the caller says of it (a warning, a failure)
    // follows its output before the next output begins, and when the pool
    // has no more results ready.
    void Take(JobRequest &request, JobResult &result) override {
        // The held results go out before one that cannot join them; otherwise the caller would get
        // results out of input order.
        if (Joins(request, result)) {
            held_.push_back(Taking{std::move(request), std::move(result)});
            heldBytes_ += held_.back().result.output ? HeldBytes(*held_.back().result.output) : 0;
            if (held_.back().result.record.status != DocumentStatus::Converted ||
                held_.size() >= kMostHeld || heldBytes_ >= kMostHeldBytes)
                Taken();
            return;
        }
        Taken();
        TakeAlone(request, result);
    }

    void Taken() override {
        if (held_.empty()) return;
        // Emptied before any callback runs, so held_ and heldBytes_ start afresh together and no
        // result can be reported twice.
        std::vector<Taking> run = std::exchange(held_, {});
        heldBytes_ = 0;
        std::vector<sdwhost_batch_piece> pieces;
        std::vector<uint64_t> ends;  // where each input's output ends among the bytes
        uint64_t total = 0;
        for (Taking &taking : run) {
            std::string_view first, second;
            // The pieces point into memory owned by the outputs, so no output may be released
            // before write_outputs has returned.
            taking.result.output->Held(&first, &second);
            for (std::string_view piece : {first, second})
                if (!piece.empty())
                    pieces.push_back({taking.request.place.index, piece.data(), piece.size()});
            total += first.size() + second.size();
            // Outputs of 100, 50 and 80 bytes give ends of 100, 150 and 230.
            ends.push_back(total);
        }
        size_t written = 0;
        const char *error = callbacks_.write_outputs(user_, pieces.data(), pieces.size(), &written);
        const std::string failure = error ? error : "";
        // With those ends and an error after 120 bytes, the first input is complete and reported
        // as written. The second began at 100 and was cut off, so it fails. The third would begin
        // at 150, so nothing of it went out and it gets a write of its own.
        for (size_t i = 0; i < run.size(); ++i) {
            Taking &taking = run[i];
            if (!error || ends[i] <= written) {
                // Written, as an open, write and close of its own would have.
                taking.result.record.outputFile = taking.request.place.outputPath;
                taking.result.output.reset();
                Report(taking.request, taking.result);
            } else if (i == 0 || ends[i - 1] <= written) {
                taking.result.record.status = DocumentStatus::Failed;
                taking.result.record.reason = failure;
                // The worker's line describes a success; clearing it makes Report write one with
                // the failure.
                taking.result.manifestLine.clear();
                taking.result.output.reset();
                Report(taking.request, taking.result);
            } else {
                TakeAlone(taking.request, taking.result);
            }
        }
    }

    void Notice(const std::string &notice) override {
        if (callbacks_.notice) callbacks_.notice(user_, notice.c_str());
    }

private:
    struct Taking {
        JobRequest request;
        JobResult result;
    };
    // A run of outputs written together holds at most this many inputs and
    // bytes (the arenas' room is given back once they are written).
    static constexpr size_t kMostHeld = 512;
    // Take checks this after adding an output, so the last one may pass it: 1,000,000 bytes held
    // and 100,000 more go out together as 1,100,000.
    static constexpr uint64_t kMostHeldBytes = 1 << 20;

    static uint64_t HeldBytes(const DocumentOutput &output) {
        std::string_view first, second;
        return output.Held(&first, &second) ? first.size() + second.size() : 0;
    }

    // The result can go out with others in one write.
    bool Joins(const JobRequest &request, const JobResult &result) const {
        std::string_view first, second;
        // All of these must hold: the caller can write several at once, no path was given for this
        // input, and its output exists and lies wholly in memory.
        return callbacks_.write_outputs && request.place.outputPath.empty() && result.hasOutput &&
               result.output && result.output->Held(&first, &second);
    }

    // Copied to the caller through its destination.
    void TakeAlone(const JobRequest &request, JobResult &result) {
        DocumentRecord &record = result.record;
        if (result.hasOutput && result.output) {
            std::string error;
            // A null destination means the open callback refused. Its text then becomes the
            // failure, just as an error during copying does.
            std::unique_ptr<Destination> destination = Open(request.place.index, &error);
            std::optional<std::string> failure =
                destination ? result.output->CopyTo(*destination) : std::optional(error);
            // Frees the worker's output before the caller's result callback runs.
            result.output.reset();
            if (failure) {
                record.status = DocumentStatus::Failed;
                record.reason = *failure;
                result.manifestLine.clear();
            } else {
                record.outputFile = request.place.outputPath;
            }
        }
        Report(request, result);
    }

    // The pointers lead into the record, which must outlive the array and keep its warnings
    // unchanged.
    static std::vector<const char *> WarningTexts(const DocumentRecord &record) {
        std::vector<const char *> warnings;
        for (const std::string &warning : record.warnings) warnings.push_back(warning.c_str());
        return warnings;
    }

    // The folder is passed in because the description keeps only a pointer to its text; a string
    // made here would be gone on return.
    static sdwhost_batch_input Describe(const JobRequest &request, const std::string &folder) {
        sdwhost_batch_input described{};
        described.size = sizeof described;
        described.index = request.place.index;
        described.path = request.input.display.c_str();
        described.standard_input = request.input.standardInput ? 1 : 0;
        described.from_directory = request.input.fromDirectory ? 1 : 0;
        described.folder = folder.c_str();
        described.not_converted = request.input.error ? 1 : 0;
        return described;
    }

    // Without an open callback, opening succeeds. On failure the result is null and the reason is
    // in *error.
    std::unique_ptr<Destination> Open(size_t index, std::string *error) {
        if (callbacks_.open)
            if (const char *failure = callbacks_.open(user_, index)) {
                *error = failure;
                return nullptr;
            }
        return std::make_unique<CallerDestination>(callbacks_, user_, index);
    }

    // One document after the other, each written to the caller as it
    // converts.
    void ConvertInProcess() {
        // With a null waitFd, Next waits for list entries, so an empty return ends the run.
        while (std::optional<JobRequest> request = Next(nullptr)) {
            const size_t index = request->place.index;
            auto output = DocumentOutput::Direct(
                [this, index](std::string *error) { return Open(index, error); });
            JobResult result;
            try {
                result =
                    RunDocumentJob(request->place, request->input, settings_, std::move(output));
            } catch (const std::exception &error) {
                // Drops whatever was half filled in, so the failure is reported on its own. The
                // loop then goes on with the next input.
                result = JobResult{};
                result.record.reason = std::string("host failure: ") + error.what();
            }
            Report(*request, result);
        }
    }

    // The result to the caller, with the manifest line the worker wrote
    // when there is one.
    void Report(const JobRequest &request, const JobResult &job) {
        // Checked first, so no manifest line is made that nobody would receive.
        if (!callbacks_.result) return;
        const DocumentRecord &record = job.record;
        const std::vector<const char *> warnings = WarningTexts(record);
        std::string made;
        if (batch_.manifest && job.manifestLine.empty())
            made = ManifestLine(request.input, record, warnings);
        const std::string &line = job.manifestLine.empty() ? made : job.manifestLine;
        const std::string folder = request.input.folderBelowRoot.string();
        // What the result points to lives in this call or in its arguments, so the caller must
        // copy whatever it wants to keep.
        const sdwhost_batch_input described = Describe(request, folder);
        sdwhost_batch_result result{};
        result.size = sizeof result;
        result.input = &described;
        result.outcome = static_cast<sdwhost_outcome>(record.status);
        result.reason = record.reason.c_str();
        result.warnings = warnings.data();
        result.warning_count = warnings.size();
        result.output = record.outputFile.c_str();
        result.characters = record.characters;
        result.has_file_size = record.size.has_value();
        result.file_size = record.size.value_or(0);
        result.has_modified = record.modifiedSeconds.has_value();
        result.modified = record.modifiedSeconds.value_or(0);
        result.sha256 = record.sha256.c_str();
        result.manifest_line = line.c_str();
        result.manifest_line_length = line.size();
        std::vector<const char *> pictures;
        for (const std::string &file : record.pictureFiles) pictures.push_back(file.c_str());
        result.pictures = pictures.data();
        result.picture_count = pictures.size();
        callbacks_.result(user_, &result);
    }

    sdwhost_batch &batch_;
    const sdwhost_batch_callbacks &callbacks_;
    void *user_;
    InputSearch search_;
    JobSettings settings_;
    // Inputs found while counting, handed out before the search is asked again.
    std::deque<Input> foundFirst_;
    size_t found_ = 0;
    // The list's error stays set once it occurs; without this flag each later call of Next would
    // give the notice again.
    bool listFailureShown_ = false;
    std::vector<Taking> held_;  // outputs to the stream waiting to be written together
    uint64_t heldBytes_ = 0;
};

}  // namespace

sdwhost_status RunBatch(sdwhost_batch &batch, const sdwhost_batch_callbacks &callbacks,
                        void *user) {
    Run run(batch, callbacks, user);
    run.Go();
    // The status speaks only of the list. An input that fails is known through its own result and
    // leaves this at SDWHOST_OK.
    return batch.listError ? SDWHOST_ERROR_READ : SDWHOST_OK;
}

}  // namespace sdwbatch
