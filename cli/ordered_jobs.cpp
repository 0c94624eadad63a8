/*
 * Shares jobs out among worker threads and gives the results back in index order on the calling
 * thread. Workers loop over Take and Put while the caller loops over WaitFor, and one mutex guards
 * the queue's counters and result slots. Each result consumed moves the window on, which lets
 * waiting workers take later jobs.
 */
#include "cli/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sdwcat {

namespace {

// Wakes only who can go on: the consumer when the result it waits for is in,
// a worker when the window moves while one waits for it.
class OrderedQueue {
public:
    OrderedQueue(size_t count, size_t window) : results_(count), window_(window) {}

    // The next job to run, or nullopt when all are taken.
    std::optional<size_t> Take() {
        std::unique_lock lock(mutex_);
        ++waitingWorkers_;
        // With a window of 16 and nothing consumed, jobs 0 to 15 can be taken and job 16 waits for
        // job 0 to be consumed. Once no job is left the wait ends at once, so workers can finish.
        windowOpen_.wait(lock, [&] { return next_ >= results_.size() || next_ < consumed_ + window_; });
        --waitingWorkers_;
        if (next_ >= results_.size()) return std::nullopt;
        return next_++;
    }

    void Put(size_t index, JobResult result) {
        std::lock_guard lock(mutex_);
        results_[index] = std::move(result);
        if (index == consumed_) resultReady_.notify_one();
    }

    JobResult WaitFor(size_t index) {
        std::unique_lock lock(mutex_);
        resultReady_.wait(lock, [&] { return results_[index].has_value(); });
        JobResult result = std::move(*results_[index]);
        results_[index].reset();
        // Correct only if indexes are awaited in the order 0, 1, 2, as Put signals for consumed_
        // alone.
        consumed_ = index + 1;
        if (waitingWorkers_ > 0) windowOpen_.notify_all();
        return result;
    }

private:
    std::mutex mutex_;
    std::condition_variable resultReady_;
    std::condition_variable windowOpen_;
    std::vector<std::optional<JobResult>> results_;
    size_t window_;
    size_t next_ = 0;
    size_t consumed_ = 0;
    int waitingWorkers_ = 0;
};

// An exception that left a thread's function would end the program, so a std::exception becomes a
// failed result.
JobResult RunGuarded(const Work &work, size_t index) {
    try {
        return work(index);
    } catch (const std::exception &error) {
        JobResult failed;
        failed.record.reason = std::string("host failure: ") + error.what();
        return failed;
    }
}

}  // namespace

void RunOrdered(size_t count, unsigned workers, const Work &work, const Consume &consume) {
    workers = static_cast<unsigned>(std::min<size_t>(std::max(1u, workers), count));
    if (workers <= 1) {
        for (size_t index = 0; index < count; ++index) {
            JobResult result = RunGuarded(work, index);
            consume(index, result);
        }
        return;
    }
    // Declared before the threads, so that they are joined before the queue is destroyed.
    OrderedQueue queue(count, 4 * static_cast<size_t>(workers));
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            while (std::optional<size_t> index = queue.Take()) queue.Put(*index, RunGuarded(work, *index));
        });
    for (size_t index = 0; index < count; ++index) {
        JobResult result = queue.WaitFor(index);
        consume(index, result);
    }
}

}  // namespace sdwcat
