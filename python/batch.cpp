// SPDX-License-Identifier: MIT
// sdwfilter._core's batches: many inputs converted by the host library's
// batch engine (sdwhost_batch_*), in worker processes under its watchdog
// (a document that crashes or hangs fails alone), the interpreter lock
// released while the engine works. The workers are forked by the engine
// and run none of Python's code.
//
//   convert_shard(...) converts a batch at once into its JSONL shard and
//   manifest lines, with no Python work per document, into files the
//   caller opened (written as the results come) or into bytes and str;
//   Batch(...) runs on a thread of its own and hands its results over in
//   input order, those that are ready at once, a bounded number held ahead.
#include "python/batch.h"

#include <pybind11/stl.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace sdwpython {

namespace {

struct BatchFree {
    void operator()(sdwhost_batch *batch) const { sdwhost_batch_free(batch); }
};
using BatchPtr = std::unique_ptr<sdwhost_batch, BatchFree>;

// What every batch call takes.
struct RunSettings {
    unsigned jobs = 1;
    unsigned timeout = 60;
    uint64_t maxMemoryMib = 0;
    bool isolated = true;
    bool manifest = true;  // manifest lines, and each input's SHA-256
    sdwhost_layout layout = SDWHOST_LAYOUT_JSONL;
};

BatchPtr MakeBatch(const RunSettings &settings, const sdwhost_options *options) {
    BatchPtr batch(sdwhost_batch_new());
    if (!batch) throw std::bad_alloc();
    if (sdwhost_batch_set_options(batch.get(), options) != SDWHOST_OK ||
        sdwhost_batch_set_layout(batch.get(), settings.layout) != SDWHOST_OK ||
        sdwhost_batch_set_jobs(batch.get(), settings.jobs) != SDWHOST_OK ||
        sdwhost_batch_set_isolated(batch.get(), settings.isolated ? 1 : 0) != SDWHOST_OK ||
        sdwhost_batch_set_timeout(batch.get(), settings.timeout) != SDWHOST_OK ||
        sdwhost_batch_set_max_memory(batch.get(), settings.maxMemoryMib) != SDWHOST_OK ||
        sdwhost_batch_set_manifest(batch.get(), settings.manifest ? 1 : 0) != SDWHOST_OK)
        throw py::value_error("jobs must be 1 to 1024, timeout 1 s or more");
    return batch;
}

// The worker processes convert_shard keeps from one call to the next when
// asked (a converter process running one batch per task): never freed, they
// end with the process (their sockets close, and they are killed when the
// thread that started them ends).
sdwhost_workers *KeptWorkers() {
    static sdwhost_workers *const kept = sdwhost_workers_new();
    return kept;
}

int AppendTo(void *user, const char *bytes, size_t length) {
    static_cast<std::string *>(user)->append(bytes, length);
    return 0;
}

// A text the library wrote (UTF-8), as str.
py::str Written(const std::string &text) {
    PyObject *decoded =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

py::object Optional(const std::optional<std::string> &text) {
    return text ? py::object(Written(*text)) : py::object(py::none());
}

// The input's manifest line as sdwcat writes it, naming output as the file
// its line went to (empty: none).
void WriteManifestLine(const sdwhost_batch_result &result, const std::string &output,
                       std::string &into) {
    sdwhost_manifest_entry entry{};
    entry.size = sizeof entry;
    entry.path = result.input->path;
    entry.has_file_size = result.has_file_size;
    entry.file_size = result.file_size;
    entry.has_modified = result.has_modified;
    entry.modified = result.modified;
    entry.sha256 = result.sha256;
    entry.outcome = result.outcome;
    entry.reason = result.reason;
    entry.warnings = result.warnings;
    entry.warning_count = result.warning_count;
    entry.output = output.c_str();
    if (sdwhost_write_manifest_line(&entry, AppendTo, &into) != SDWHOST_OK) throw std::bad_alloc();
}

// ---- convert_shard ----------------------------------------------------------

// One input of a shard: found by the caller (converted), settled by the
// caller (not converted: status and reason), or a path to search.
struct ShardEntry {
    enum Kind { Search = 0, Found = 1, Settled = 2 } kind;
    std::string name;
    std::string path;
    bool fromDirectory = false;
    std::string status;
    std::string reason;
};

// Where a shard's lines or its manifest lines go: into a file the caller
// opened, a MiB at a time (only whole documents' lines are written, so what
// a document abandons is still in the buffer), or, without a file, into the
// buffer alone, handed back whole. Each MiB written to the file is sent on
// to the disk at once, so the caller's fsync at the end waits for the last
// one only.
struct ShardSink {
    static constexpr size_t kFlushBytes = 1 << 20;
    int fd = -1;
    std::string buffer;
    uint64_t flushed = 0;  // bytes written to the file so far
    int error = 0;         // errno of a write that failed; nothing more is written

    uint64_t Size() const { return flushed + buffer.size(); }

    void Flush() {
        size_t done = 0;
        while (error == 0 && done < buffer.size()) {
            const ssize_t wrote = ::write(fd, buffer.data() + done, buffer.size() - done);
            if (wrote > 0)
                done += static_cast<size_t>(wrote);
            else if (wrote < 0 && errno != EINTR)
                error = errno;
            else if (wrote == 0)
                error = EIO;
        }
#ifdef SYNC_FILE_RANGE_WRITE
        if (done != 0)
            ::sync_file_range(fd, static_cast<off_t>(flushed), static_cast<off_t>(done),
                              SYNC_FILE_RANGE_WRITE);
#endif
        flushed += done;
        buffer.clear();
    }

    // Writes the buffer once it holds a MiB; true while nothing failed.
    bool FlushWhenFull() {
        if (fd >= 0 && buffer.size() >= kFlushBytes) Flush();
        return error == 0;
    }
};

struct Shard {
    std::string output;  // the shard's name, as the manifest gives it
    const std::vector<ShardEntry> *entries = nullptr;
    sdwhost_batch *batch = nullptr;
    size_t next = 0;       // the first entry not yet given its lines
    ShardSink lines;       // the shard
    ShardSink records;     // the manifest lines
    size_t lineStart = 0;  // where the output of the input under way begins in lines.buffer
    std::vector<std::string> statuses;
    std::vector<bool> hasLine;
    std::vector<std::optional<std::string>> digests;
    bool failed = false;  // memory ran out in a callback
};

// The settled entries before the next converted one get their lines: a
// failed one a failure object in the shard, every one its manifest line.
// Called before the run and after each result, so their lines come before
// the next converted input's output begins.
void SettleUpTo(Shard &shard, bool all) {
    const std::vector<ShardEntry> &entries = *shard.entries;
    while (shard.next < entries.size() && entries[shard.next].kind == ShardEntry::Settled) {
        const ShardEntry &entry = entries[shard.next++];
        const int outcome = sdwhost_outcome_of_name(entry.status.c_str());
        std::string line;
        if (outcome == SDWHOST_OUTCOME_FAILED) {
            const sdwhost_output layout{SDWHOST_LAYOUT_JSONL, AppendTo, &line};
            sdwhost_rendering rendering{};
            rendering.size = sizeof rendering;
            rendering.file = entry.name.c_str();
            rendering.from_directory = entry.fromDirectory ? 1 : 0;
            rendering.outputs = &layout;
            rendering.output_count = 1;
            if (sdwhost_render_failure(&rendering, nullptr, SDWHOST_OUTCOME_FAILED,
                                       entry.reason.c_str(), nullptr, 0) != SDWHOST_OK)
                throw std::bad_alloc();
        }
        sdwhost_batch_input input{};
        input.size = sizeof input;
        input.path = entry.name.c_str();
        sdwhost_batch_result result{};
        result.size = sizeof result;
        result.input = &input;
        result.outcome = static_cast<sdwhost_outcome>(outcome);
        result.reason = entry.reason.c_str();
        result.sha256 = "";
        WriteManifestLine(result, line.empty() ? std::string() : shard.output,
                          shard.records.buffer);
        shard.lines.buffer += line;
        shard.statuses.push_back(entry.status);
        shard.hasLine.push_back(!line.empty());
        shard.digests.emplace_back();
    }
    if (all) shard.next = entries.size();
    shard.lineStart = shard.lines.buffer.size();
}

void ShardResult(void *user, const sdwhost_batch_result *result) {
    Shard &shard = *static_cast<Shard *>(user);
    try {
        if (shard.next < shard.entries->size() &&
            (*shard.entries)[shard.next].kind == ShardEntry::Found)
            ++shard.next;
        const bool hasLine = shard.lines.buffer.size() > shard.lineStart;
        WriteManifestLine(*result, hasLine ? shard.output : std::string(), shard.records.buffer);
        shard.statuses.emplace_back(sdwhost_outcome_name(result->outcome));
        shard.hasLine.push_back(hasLine);
        if (*result->sha256)
            shard.digests.emplace_back(result->sha256);
        else
            shard.digests.emplace_back();
        SettleUpTo(shard, false);
    } catch (const std::bad_alloc &) {
        shard.failed = true;
    }
    // A shard that cannot be written is not worth converting further.
    if (!shard.lines.FlushWhenFull() || !shard.records.FlushWhenFull())
        sdwhost_batch_stop(shard.batch);
    shard.lineStart = shard.lines.buffer.size();
}

// convert_shard(entries, output, charset, extended, jobs, timeout,
// max_memory, lines_fd, records_fd, keep_workers) -> (lines, records,
// statuses, has_line, digests): entries are (kind, name, path,
// from_directory, status, reason) tuples, names and paths bytes; the shard's JSONL lines (bytes)
// and the manifest lines (str), or, where a file descriptor is given, the number of bytes written
// to it; and for each input its status, whether it has a line in the shard, its SHA-256. With
// keep_workers, the worker processes stay for the next call that keeps them.
py::tuple ConvertShard(
    const std::vector<std::tuple<int, py::bytes, py::bytes, bool, py::object, py::object>> &given,
    const py::bytes &output, const std::string &charset, bool extended, unsigned jobs,
    unsigned timeout, uint64_t maxMemoryMib, int linesFd, int recordsFd, bool keepWorkers) {
    std::vector<ShardEntry> entries;
    bool searches = false, settled = false;
    for (const auto &[kind, name, path, fromDirectory, status, reason] : given) {
        ShardEntry entry;
        if (kind < ShardEntry::Search || kind > ShardEntry::Settled)
            throw py::value_error("unknown kind of entry");
        entry.kind = static_cast<ShardEntry::Kind>(kind);
        entry.name = name;
        entry.path = path;
        entry.fromDirectory = fromDirectory;
        if (!status.is_none()) entry.status = py::cast<std::string>(status);
        if (!reason.is_none()) entry.reason = py::cast<std::string>(reason);
        if (entry.kind == ShardEntry::Settled && sdwhost_outcome_of_name(entry.status.c_str()) < 0)
            throw py::value_error("unknown status: " + entry.status);
        searches = searches || entry.kind == ShardEntry::Search;
        settled = settled || entry.kind == ShardEntry::Settled;
        entries.push_back(std::move(entry));
    }
    if (searches && settled)
        throw py::value_error(
            "a shard takes paths to search or inputs found and settled, not both");
    std::shared_ptr<const sdwhost_options> options = HostOptions(charset, extended, true);
    RunSettings settings;
    settings.jobs = jobs;
    settings.timeout = timeout;
    settings.maxMemoryMib = maxMemoryMib;
    BatchPtr batch = MakeBatch(settings, options.get());
    if (keepWorkers && KeptWorkers()) sdwhost_batch_set_workers(batch.get(), KeptWorkers());
    for (const ShardEntry &entry : entries) {
        sdwhost_status added = SDWHOST_OK;
        if (entry.kind == ShardEntry::Search)
            added = sdwhost_batch_add_input(batch.get(), entry.path.c_str());
        else if (entry.kind == ShardEntry::Found)
            added = sdwhost_batch_add_found(batch.get(), entry.path.c_str(), entry.name.c_str(),
                                            entry.fromDirectory ? 1 : 0);
        if (added != SDWHOST_OK) throw py::value_error("an input's path is empty");
    }
    Shard shard;
    shard.output = output;
    shard.entries = &entries;
    shard.batch = batch.get();
    shard.lines.fd = linesFd;
    shard.records.fd = recordsFd;
    sdwhost_batch_callbacks callbacks{};
    callbacks.size = sizeof callbacks;
    callbacks.write = [](void *user, size_t, const char *bytes, size_t length) -> const char * {
        try {
            static_cast<Shard *>(user)->lines.buffer.append(bytes, length);
            return nullptr;
        } catch (const std::bad_alloc &) {
            return "out of memory";
        }
    };
    callbacks.abandon = [](void *user, size_t) {
        Shard &shard = *static_cast<Shard *>(user);
        shard.lines.buffer.resize(shard.lineStart);
    };
    callbacks.result = ShardResult;
    sdwhost_status ran;
    {
        py::gil_scoped_release unlocked;
        try {
            SettleUpTo(shard, false);
        } catch (const std::bad_alloc &) {
            shard.failed = true;
        }
        ran = shard.failed ? SDWHOST_ERROR_OUT_OF_MEMORY
                           : sdwhost_batch_run(batch.get(), &callbacks, &shard);
        if (!shard.failed) try {
                SettleUpTo(shard, true);
            } catch (const std::bad_alloc &) {
                shard.failed = true;
            }
        for (ShardSink *sink : {&shard.lines, &shard.records})
            if (sink->fd >= 0) sink->Flush();
    }
    for (const ShardSink *sink : {&shard.lines, &shard.records})
        if (sink->error != 0) {
            errno = sink->error;
            PyErr_SetFromErrno(PyExc_OSError);
            throw py::error_already_set();
        }
    if (ran == SDWHOST_ERROR_OUT_OF_MEMORY || shard.failed) throw std::bad_alloc();
    if (ran != SDWHOST_OK) throw std::runtime_error("the batch could not be run");
    py::list digests;
    for (const auto &digest : shard.digests) digests.append(Optional(digest));
    py::object lines = linesFd >= 0 ? py::object(py::int_(shard.lines.Size()))
                                    : py::object(py::bytes(shard.lines.buffer));
    py::object records = recordsFd >= 0 ? py::object(py::int_(shard.records.Size()))
                                        : py::object(Written(shard.records.buffer));
    return py::make_tuple(lines, records, shard.statuses, shard.hasLine, digests);
}

// ---- Batch --------------------------------------------------------------------

// One input's result as the thread hands it over.
struct Item {
    std::string path;
    std::string status;
    std::string reason;
    std::vector<std::string> warnings;
    std::string output;
    std::string manifestLine;
    std::optional<uint64_t> size;
    std::optional<int64_t> modified;
    std::string sha256;
};

// A batch run on a thread of its own: results wait in a queue of at most
// kHeld items until Python takes them.
class Batch {
public:
    Batch(const std::vector<py::bytes> &inputs, const std::string &charset, bool extended,
          bool pageStyles, unsigned jobs, unsigned timeout, uint64_t maxMemoryMib, int layout,
          bool manifest)
        : options_(HostOptions(charset, extended, pageStyles)) {
        if (layout < SDWHOST_LAYOUT_TEXT || layout > SDWHOST_LAYOUT_MARKDOWN)
            throw py::value_error("unknown layout");
        RunSettings settings;
        settings.jobs = jobs;
        settings.timeout = timeout;
        settings.maxMemoryMib = maxMemoryMib;
        settings.layout = static_cast<sdwhost_layout>(layout);
        settings.manifest = manifest;
        batch_ = MakeBatch(settings, options_.get());
        for (const py::bytes &input : inputs) {
            const std::string path = input;
            if (sdwhost_batch_add_input(batch_.get(), path.c_str()) != SDWHOST_OK)
                throw py::value_error("an input's path is empty");
        }
        thread_ = std::thread([this] { Run(); });
    }

    ~Batch() {
        sdwhost_batch_stop(batch_.get());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            abandoned_ = true;
        }
        changed_.notify_all();
        py::gil_scoped_release unlocked;
        if (thread_.joinable()) thread_.join();
    }

    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    // The results that are ready (waiting for one), as tuples in input
    // order; an empty list after the last.
    py::list TakeReady() {
        std::deque<Item> items;
        {
            py::gil_scoped_release unlocked;
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || done_; });
            items.swap(queue_);
        }
        changed_.notify_all();
        if (items.empty() && failure_) throw std::runtime_error(*failure_);
        py::list taken;
        for (Item &item : items) taken.append(Tuple(item));
        return taken;
    }

private:
    static py::tuple Tuple(const Item &item) {
        py::list warnings;
        for (const std::string &warning : item.warnings) warnings.append(Written(warning));
        return py::make_tuple(
            py::bytes(item.path), Written(item.status),
            item.reason.empty() ? py::object(py::none()) : py::object(Written(item.reason)),
            warnings, py::bytes(item.output),
            item.manifestLine.empty() ? py::object(py::none())
                                      : py::object(Written(item.manifestLine)),
            item.size ? py::object(py::int_(*item.size)) : py::object(py::none()),
            item.modified ? py::object(py::int_(*item.modified)) : py::object(py::none()),
            item.sha256.empty() ? py::object(py::none()) : py::object(py::str(item.sha256)));
    }

    void Run() {
        sdwhost_batch_callbacks callbacks{};
        callbacks.size = sizeof callbacks;
        callbacks.write = [](void *user, size_t, const char *bytes, size_t length) -> const char * {
            try {
                static_cast<Batch *>(user)->current_.append(bytes, length);
                return nullptr;
            } catch (const std::bad_alloc &) {
                return "out of memory";
            }
        };
        callbacks.abandon = [](void *user, size_t) {
            static_cast<Batch *>(user)->current_.clear();
        };
        callbacks.result = [](void *user, const sdwhost_batch_result *result) {
            static_cast<Batch *>(user)->Take(*result);
        };
        sdwhost_status ran = SDWHOST_ERROR_FAILED;
        try {
            ran = sdwhost_batch_run(batch_.get(), &callbacks, this);
        } catch (...) {
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (ran == SDWHOST_ERROR_READ)
            failure_ = sdwhost_batch_list_error(batch_.get());
        else if (ran != SDWHOST_OK)
            failure_ = sdwhost_status_text(ran);
        done_ = true;
        changed_.notify_all();
    }

    void Take(const sdwhost_batch_result &result) {
        Item item;
        item.path = result.input->path;
        item.status = sdwhost_outcome_name(result.outcome);
        item.reason = result.reason;
        for (size_t i = 0; i < result.warning_count; ++i)
            item.warnings.emplace_back(result.warnings[i]);
        item.output = std::move(current_);
        current_.clear();
        item.manifestLine.assign(result.manifest_line, result.manifest_line_length);
        if (result.has_file_size) item.size = result.file_size;
        if (result.has_modified) item.modified = result.modified;
        item.sha256 = result.sha256;
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < kHeld || abandoned_; });
        if (!abandoned_) queue_.push_back(std::move(item));
        changed_.notify_all();
    }

    static constexpr size_t kHeld = 64;
    std::shared_ptr<const sdwhost_options> options_;
    BatchPtr batch_;
    std::string current_;  // the output of the input under way (the thread's)
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    bool done_ = false;
    bool abandoned_ = false;
    std::optional<std::string> failure_;
    std::thread thread_;  // last: started once the rest is set up
};

}  // namespace

void DefineBatch(py::module_ &module) {
    module.def("convert_shard", &ConvertShard, py::arg("entries"), py::arg("output"),
               py::arg("charset"), py::arg("extended"), py::arg("jobs"), py::arg("timeout"),
               py::arg("max_memory"), py::arg("lines_fd") = -1, py::arg("records_fd") = -1,
               py::arg("keep_workers") = false);
    py::class_<Batch>(module, "Batch")
        .def(py::init<const std::vector<py::bytes> &, const std::string &, bool, bool, unsigned,
                      unsigned, uint64_t, int, bool>(),
             py::arg("inputs"), py::arg("charset"), py::arg("extended"), py::arg("page_styles"),
             py::arg("jobs"), py::arg("timeout"), py::arg("max_memory"), py::arg("layout"),
             py::arg("manifest"))
        .def("take", &Batch::TakeReady);
}

}  // namespace sdwpython
