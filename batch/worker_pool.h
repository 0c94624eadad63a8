// SPDX-License-Identifier: MIT
// Converting in worker processes: N copies of the calling process, forked
// (without exec) before any
// document is opened (so no libgsf or GLib state is shared), each converting
// the jobs the parent hands it, one at a time, and sending back their
// results a batch at a time. Which job each worker is converting, and since
// when, it shows in memory shared with the parent; the outputs it renders
// into its output arena (worker_pool_arena.h), shared with the parent too,
// so that the parent writes them from there without a copy.
// The parent asks for the next job only when a worker is free, so finding
// the inputs and converting them overlap, and hands the results on strictly
// in job order. It stays at most a window of jobs ahead of the oldest
// unfinished one, so its memory does not grow with the number of documents.
//
// A worker that dies (a crash, a signal from outside, running out of
// memory) or takes longer than the timeout on one document is ended and
// replaced: that document fails with the cause, and the others are
// converted as if nothing had happened. A worker that holds jobs but
// begins none for the timeout (stopped, frozen) is ended too, and one that
// dies between jobs fails no document: a document fails only when its
// conversion had begun. Workers keep the signals the parent ignores
// ignored (nohup, a background job), so the parent alone decides to stop.
// As many workers run as the limits of open files and processes allow, at
// least one.
#ifndef SDWBATCH_WORKER_POOL_H
#define SDWBATCH_WORKER_POOL_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "batch/document_job.h"
#include "batch/worker_protocol.h"

namespace sdwbatch {

struct PoolSettings {
    unsigned workers = 2;          // fewer when the limits of open files or processes allow no more
    unsigned timeoutSeconds = 60;  // per document, and for a worker to begin the next
    std::optional<uint64_t> memoryMib;  // the address-space limit of each worker
    // What a worker's conversion depends on that it took from the run that
    // forked it (layout, options, digests): kept workers serve a later run
    // only when it is the same.
    std::string conversion;

    bool operator==(const PoolSettings &) const = default;
};

// What a run of the pool is for: where its jobs come from, how a worker
// converts one, and where the results go.
class PoolWork {
public:
    virtual ~PoolWork() = default;
    // The next job, or nullopt when there is none (called in the parent).
    // When the jobs come from a stream whose next entry has not come yet, it
    // returns nullopt and sets *waitFd to a descriptor that is readable once
    // it may have: the pool goes on with the jobs under way and asks again
    // then. A null waitFd asks it to wait for the entry instead.
    virtual std::optional<JobRequest> Next(int *waitFd) = 0;
    // Converts one job into output, a spool (called in a worker).
    virtual JobResult Convert(const JobRequest &request,
                              std::unique_ptr<DocumentOutput> output) = 0;
    // The result of a job whose worker ended before it was done, failed with
    // reason ("worker killed by signal 11", "timed out after 60 s").
    virtual JobResult Lost(const JobRequest &request, const std::string &reason) = 0;
    // Takes each job's result, in job order (called in the parent); both
    // may be moved from.
    virtual void Take(JobRequest &request, JobResult &result) = 0;
    // Every result that had come in order has been taken; the next may be a
    // while: results held back to be written together go out now.
    virtual void Taken() {}
    // Told once, in words, when fewer workers run than were asked for.
    virtual void Notice(const std::string &notice) = 0;
};

void RunInWorkers(const PoolSettings &settings, PoolWork &work);

// Worker processes kept from one run to the next (sdwhost_workers): a run
// uses those an earlier run started, between jobs, when its settings are the
// same (else they are ended and new ones started), and leaves them running
// when it ends; they end with this. The watchdog is the same as for a run of
// its own: a worker that crashes or hangs is replaced. One run at a time: a
// run that finds them in use starts workers of its own.
class KeptWorkers {
public:
    KeptWorkers();
    ~KeptWorkers();
    KeptWorkers(const KeptWorkers &) = delete;
    KeptWorkers &operator=(const KeptWorkers &) = delete;

    void Run(const PoolSettings &settings, PoolWork &work);

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
    std::mutex inUse_;
};

// How much of a worker's output it keeps in memory before spilling it to a
// temporary file; the parent holds at most this much per finished document.
inline constexpr size_t kWorkerSpoolMemory = 16 << 10;

}  // namespace sdwbatch

#endif
