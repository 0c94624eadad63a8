// SPDX-License-Identifier: MIT
// The batch engine through its C interface: setters refuse what they do not
// take, a list that cannot be read is refused at once, a batch runs once,
// an input found by the caller keeps the caller's name, results come in
// input order from worker processes as from the calling process, outputs
// written together fail from the byte that failed, and a stop asked from a
// result hands out no more inputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "sdwhost.h"

namespace {

// Runs the batch engine end to end: a test writes letters into a temporary folder, queues their
// paths on a batch, sets its options and runs it with a record of callbacks. The callbacks hold no
// state; the user pointer handed to the run leads them to a recorder, whose vectors are checked
// once the run is over. A batch is set up before its one run, and the folder and the recorder have
// to outlive that run.
struct BatchFree {
    void operator()(sdwhost_batch *batch) const { sdwhost_batch_free(batch); }
};
using BatchPtr = std::unique_ptr<sdwhost_batch, BatchFree>;

class Folder {
public:
    Folder() {
        // mkdtemp writes the chosen name over the X's, so the pattern is a writable array and not
        // a string literal.
        char pattern[] = "/tmp/sdwhost-batch-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    // The letters share one content, so inputs made here differ by their path alone.
    std::string Letter(const std::string &name) const {
        const std::string path = path_ + "/" + name;
        sdwfixture::WriteBytes(
            path, sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter())));
        return path;
    }
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// What a run handed over: each result's path, status and output, and
// the batch to stop after stopAfter results (0: never).
struct Taken {
    // The three grow together, one entry per result, so entry i of each belongs to the i-th result
    // handed over.
    std::vector<std::string> paths, statuses, outputs;
    // Bytes of the input now being written, moved to outputs when its result comes.
    std::string current;
    // Borrowed, and needed only with a stopAfter above 0; it has to be set before the run.
    sdwhost_batch *batch = nullptr;
    size_t stopAfter = 0;

    // Sets no open and no write_outputs, so outputs come through write. The run has to be given
    // this same object as its user pointer, since the lambdas cast it back to Taken.
    sdwhost_batch_callbacks Callbacks() {
        sdwhost_batch_callbacks callbacks{};
        callbacks.size = sizeof callbacks;
        callbacks.write = [](void *user, size_t, const char *bytes, size_t length) -> const char * {
            static_cast<Taken *>(user)->current.append(bytes, length);
            return nullptr;
        };
        // Takes whatever write gathered since the last result as this input's output, which relies
        // on an input's bytes arriving before its result and unmixed with another's.
        callbacks.result = [](void *user, const sdwhost_batch_result *result) {
            Taken &run = *static_cast<Taken *>(user);
            run.paths.emplace_back(result->input->path);
            run.statuses.emplace_back(sdwhost_outcome_name(result->outcome));
            run.outputs.push_back(std::move(run.current));
            // A moved-from string has an unspecified value, so it is emptied before the next
            // input.
            run.current.clear();
            if (run.stopAfter && run.paths.size() == run.stopAfter) sdwhost_batch_stop(run.batch);
        };
        return callbacks;
    }
};

TEST(Batch, SettersRefuseWhatTheyDoNotTake) {
    BatchPtr batch(sdwhost_batch_new());
    ASSERT_TRUE(batch);
    EXPECT_EQ(sdwhost_batch_set_jobs(batch.get(), 0), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_batch_set_jobs(batch.get(), 1025), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_batch_set_timeout(batch.get(), 0), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_batch_add_input(batch.get(), ""), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_batch_add_input(batch.get(), nullptr), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_batch_add_list(batch.get(), "-", 'x'), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_batch_add_input(nullptr, "a.sdw"), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_batch_run(nullptr, nullptr, nullptr), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_batch_list_error(nullptr), nullptr);
    // Gives no status to compare; the check is that the call returns at all.
    sdwhost_batch_stop(nullptr);
}

TEST(Batch, AListThatCannotBeOpenedIsRefusedAtOnce) {
    BatchPtr batch(sdwhost_batch_new());
    EXPECT_EQ(sdwhost_batch_add_list(batch.get(), "/nonexistent/list", '\n'), SDWHOST_ERROR_READ);
    // Ends the test on null, which the std::string on the next line could not take.
    ASSERT_NE(sdwhost_batch_list_error(batch.get()), nullptr);
    EXPECT_NE(std::string(sdwhost_batch_list_error(batch.get())).find("/nonexistent/list"),
              std::string::npos);
}

TEST(Batch, ResultsComeInInputOrderFromWorkersAsInProcess) {
    Folder folder;
    std::vector<std::string> inputs;
    for (int i = 0; i < 40; ++i)
        inputs.push_back(folder.Letter("letter-" + std::to_string(i) + ".sdw"));
    // The 41st input has no file. The run still ends with SDWHOST_OK; the failure shows only in
    // that input's own status.
    inputs.push_back(folder.Path() + "/missing.sdw");
    std::vector<Taken> runs(3);
    // Run 0 is the measure, with one job and no isolation; run 1 isolates its one job and run 2
    // has four jobs.
    const unsigned jobs[] = {1, 1, 4};
    for (size_t r = 0; r < runs.size(); ++r) {
        BatchPtr batch(sdwhost_batch_new());
        for (const std::string &input : inputs) sdwhost_batch_add_input(batch.get(), input.c_str());
        sdwhost_batch_set_layout(batch.get(), SDWHOST_LAYOUT_JSONL);
        sdwhost_batch_set_jobs(batch.get(), jobs[r]);
        sdwhost_batch_set_isolated(batch.get(), r == 1 ? 1 : 0);
        const sdwhost_batch_callbacks callbacks = runs[r].Callbacks();
        EXPECT_EQ(sdwhost_batch_run(batch.get(), &callbacks, &runs[r]), SDWHOST_OK);
        // A second delivery would also show in the comparison below: paths would hold 82 entries
        // instead of 41.
        EXPECT_EQ(sdwhost_batch_run(batch.get(), &callbacks, &runs[r]),
                  SDWHOST_ERROR_INVALID_ARGUMENT);  // once
    }
    EXPECT_EQ(runs[0].paths, inputs);
    EXPECT_EQ(runs[0].statuses.back(), "unreadable");
    EXPECT_EQ(runs[0].statuses.front(), "converted");
    for (size_t r = 1; r < runs.size(); ++r) {
        EXPECT_EQ(runs[r].paths, runs[0].paths);
        EXPECT_EQ(runs[r].statuses, runs[0].statuses);
        EXPECT_EQ(runs[r].outputs, runs[0].outputs);
    }
}

// Outputs to the one stream written together (write_outputs): the stream
// holds what one write per input would; when a write fails part-way, the
// input whose byte failed fails with the text, those before it stand, and
// those after it go one by one through open, write and close.
TEST(Batch, OutputsWrittenTogetherFailFromTheByteThatFailed) {
    Folder folder;
    std::vector<std::string> inputs;
    for (int i = 0; i < 60; ++i)
        inputs.push_back(folder.Letter("letter-" + std::to_string(i) + ".sdw"));
    // Takes the same inputs through write alone, which gives the length of each output and with it
    // the place of the failure and the expected stream.
    Taken reference;
    {
        BatchPtr batch(sdwhost_batch_new());
        for (const std::string &input : inputs) sdwhost_batch_add_input(batch.get(), input.c_str());
        sdwhost_batch_set_layout(batch.get(), SDWHOST_LAYOUT_JSONL);
        const sdwhost_batch_callbacks callbacks = reference.Callbacks();
        ASSERT_EQ(sdwhost_batch_run(batch.get(), &callbacks, &reference), SDWHOST_OK);
    }
    // Fails once, at a byte in the middle of input failing's output.
    struct Stream {
        std::string bytes;
        size_t failAt = 0;  // 0: never
        // Calls of write_outputs, the most inputs in one call that succeeded, and calls of open.
        size_t together = 0, most = 0, opened = 0;
        std::vector<std::string> statuses, reasons;
    };
    const size_t failing = 23;
    Stream stream;
    // The byte that fails is the eighth of input 23: with outputs of 100 bytes each, failAt would
    // be 23 * 100 + 7 = 2307.
    for (size_t i = 0; i < failing; ++i) stream.failAt += reference.outputs[i].size();
    stream.failAt += 7;
    sdwhost_batch_callbacks callbacks{};
    callbacks.size = sizeof callbacks;
    callbacks.open = [](void *user, size_t) -> const char * {
        ++static_cast<Stream *>(user)->opened;
        return nullptr;
    };
    callbacks.write = [](void *user, size_t, const char *bytes, size_t length) -> const char * {
        static_cast<Stream *>(user)->bytes.append(bytes, length);
        return nullptr;
    };
    callbacks.write_outputs = [](void *user, const sdwhost_batch_piece *pieces, size_t count,
                                 size_t *written) -> const char * {
        Stream &out = *static_cast<Stream *>(user);
        ++out.together;
        std::vector<size_t> indexes;
        *written = 0;
        for (size_t i = 0; i < count; ++i) {
            // Counts an input once while its pieces stand next to each other: indexes 4, 4, 5 make
            // two inputs.
            if (indexes.empty() || indexes.back() != pieces[i].index)
                indexes.push_back(pieces[i].index);
            // written runs on across the pieces and is not reset for each, because it has to give
            // the bytes taken in the whole call.
            for (size_t b = 0; b < pieces[i].length; ++b, ++*written) {
                if (out.failAt && out.bytes.size() == out.failAt) {
                    // Cleared so that the failure comes once and the inputs after it can succeed.
                    out.failAt = 0;
                    return "the disk is full";
                }
                out.bytes += pieces[i].bytes[b];
            }
        }
        out.most = std::max(out.most, indexes.size());
        return nullptr;
    };
    callbacks.result = [](void *user, const sdwhost_batch_result *result) {
        Stream &out = *static_cast<Stream *>(user);
        out.statuses.emplace_back(sdwhost_outcome_name(result->outcome));
        out.reasons.emplace_back(result->reason);
    };
    BatchPtr batch(sdwhost_batch_new());
    for (const std::string &input : inputs) sdwhost_batch_add_input(batch.get(), input.c_str());
    sdwhost_batch_set_layout(batch.get(), SDWHOST_LAYOUT_JSONL);
    sdwhost_batch_set_jobs(batch.get(), 3);
    ASSERT_EQ(sdwhost_batch_run(batch.get(), &callbacks, &stream), SDWHOST_OK);

    EXPECT_GT(stream.together, 0u);
    EXPECT_GT(stream.most, 1u);    // several inputs went out in one call
    EXPECT_GT(stream.opened, 0u);  // those after the failure, one by one
    std::string expected;
    // Input 23 leaves its first 7 bytes in the stream, since they were taken before the failure;
    // the others stand whole.
    for (size_t i = 0; i < inputs.size(); ++i)
        expected += i == failing ? reference.outputs[i].substr(0, 7) : reference.outputs[i];
    EXPECT_TRUE(stream.bytes == expected);
    ASSERT_EQ(stream.statuses.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(stream.statuses[i], i == failing ? "failed" : "converted") << i;
        EXPECT_EQ(stream.reasons[i], i == failing ? "the disk is full" : "") << i;
    }
}

TEST(Batch, AnInputFoundByTheCallerKeepsItsName) {
    Folder folder;
    const std::string path = folder.Letter("letter.sdw");
    BatchPtr batch(sdwhost_batch_new());
    sdwhost_batch_add_found(batch.get(), path.c_str(), "archive/letter.sdw", 1);
    sdwhost_batch_set_layout(batch.get(), SDWHOST_LAYOUT_JSONL);
    sdwhost_batch_set_manifest(batch.get(), 1);
    Taken run;
    const sdwhost_batch_callbacks callbacks = run.Callbacks();
    ASSERT_EQ(sdwhost_batch_run(batch.get(), &callbacks, &run), SDWHOST_OK);
    ASSERT_EQ(run.paths, std::vector<std::string>{"archive/letter.sdw"});
    // rfind held to position 0 tests for a prefix.
    EXPECT_EQ(run.outputs[0].rfind("{\"file\":\"archive/letter.sdw\"", 0), 0u) << run.outputs[0];
}

TEST(Batch, AStopHandsOutNoMoreInputs) {
    Folder folder;
    const std::string path = folder.Letter("letter.sdw");
    for (unsigned jobs : {1u, 3u}) {
        BatchPtr batch(sdwhost_batch_new());
        for (int i = 0; i < 500; ++i) sdwhost_batch_add_input(batch.get(), path.c_str());
        sdwhost_batch_set_jobs(batch.get(), jobs);
        Taken run;
        run.batch = batch.get();
        run.stopAfter = 2;
        const sdwhost_batch_callbacks callbacks = run.Callbacks();
        ASSERT_EQ(sdwhost_batch_run(batch.get(), &callbacks, &run), SDWHOST_OK);
        // Inputs already handed out when the second result asks for the stop may still bring
        // results, so the count has bounds and no exact value.
        EXPECT_GE(run.paths.size(), 2u);
        EXPECT_LT(run.paths.size(), 500u) << jobs;
    }
}

}  // namespace
