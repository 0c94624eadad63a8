// SPDX-License-Identifier: MIT
#include "batch/worker_pool.h"

#include "batch/worker_pool_arena.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace sdwbatch {

namespace {

using Clock = std::chrono::steady_clock;

// Jobs handed out ahead of the oldest unfinished one, per worker.
constexpr size_t kWindowPerWorker = 48;
// Jobs go to a worker in batches of kBatch, one message each, and their
// results come back a batch to a message, so sending and receiving cost a
// fraction of a system call per document; a worker holds up to
// kQueuedPerWorker, so it always has the next batch when it ends one.
constexpr size_t kBatch = 16;
constexpr size_t kQueuedPerWorker = 32;
// A worker sends the results it holds early once they fill about a packet.
constexpr size_t kResultsToSend = 32 << 10;
// The worker's end of its socket, once it has closed everything else.
constexpr int kWorkerSocket = 3;
// Files the parent keeps free for its own work beside the workers' sockets:
// an output file, the folders it is opened through, a spilled result and
// the socket pair of a worker being started.
constexpr long kSpareFiles = 8;
// A job lost this many times with a worker that had not begun it (a
// worker stopped or killed from outside while it waited) fails instead of
// being handed out again, so that no job goes round for ever.
constexpr unsigned kMostLosses = 3;

// What a worker shows the parent of its progress, in memory both share
// (mapped before the fork), so that the parent knows which job a worker
// that died or hangs was converting without a message per job.
struct alignas(64) WorkerProgress {
    std::atomic<uint64_t> begun{0};     // jobs begun so far
    std::atomic<int64_t> startedNs{0};  // when the job under way began; 0 between jobs
    std::atomic<int64_t> endedNs{0};    // when the last job ended
};
static_assert(std::atomic<uint64_t>::is_always_lock_free &&
              std::atomic<int64_t>::is_always_lock_free);

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::string WorkerEnd(int status) {
    if (WIFSIGNALED(status)) return "worker killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "worker exited with status " + std::to_string(WEXITSTATUS(status));
    return "worker ended";
}

JobResult FailedResult(const std::string &reason) {
    JobResult result;
    result.record.status = DocumentStatus::Failed;
    result.record.reason = reason;
    return result;
}

// ---- the worker's side ------------------------------------------------------

// Keeps only the standard streams and the socket, so the worker holds no
// other worker's socket (their ends would never see the parent go) nor the
// parent's files.
void CloseInheritedFiles(int socket) {
    if (socket != kWorkerSocket) {
        ::dup2(socket, kWorkerSocket);
        ::close(socket);
    }
    if (::close_range(kWorkerSocket + 1, ~0U, 0) != 0) {
        long limit = ::sysconf(_SC_OPEN_MAX);
        for (int fd = kWorkerSocket + 1; fd < (limit > 0 ? limit : 1024); ++fd) ::close(fd);
    }
    // Output goes back over the socket only; nothing may reach the parent's
    // standard output behind its back.
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

// The parent's handlers (which remove its half-written output file) do not
// belong in a worker, so they go back to the default; a signal the parent
// ignores (SIGHUP under nohup, SIGINT in a shell's background job) stays
// ignored, so that the worker does not end where the parent goes on: the
// parent alone decides to stop.
void KeepIgnoredSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        ::signal(signal, SIG_DFL);
    }
}

void PrepareWorker(int socket, pid_t parent, const PoolSettings &settings) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the parent
    if (::getppid() != parent) ::_exit(0);
    KeepIgnoredSignals();
    CloseInheritedFiles(socket);
    if (settings.memoryMib) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*settings.memoryMib) << 20;
        ::setrlimit(RLIMIT_AS, &limit);
    }
}

JobResult RunGuarded(PoolWork &work, const JobRequest &request, ArenaWriter &arena) {
    try {
        return work.Convert(request, DocumentOutput::InArena(arena, kWorkerSpoolMemory));
    } catch (const std::bad_alloc &) {
        return FailedResult("out of memory");
    } catch (const std::exception &error) {
        return FailedResult(std::string("host failure: ") + error.what());
    }
}

// Results wait here until a batch is done, they fill about a packet, or
// one has a spilled head: its descriptor goes with the message, so it ends
// one. An output in the arena stays there; the arena takes back what a
// result began there at mark and did not keep.
class ResultBatch {
public:
    void Add(JobResult result, ArenaWriter &arena, uint64_t mark) {
        ResultMessage message;
        message.record = std::move(result.record);
        message.hasOutput = result.hasOutput && result.output;
        message.manifestLine = std::move(result.manifestLine);
        if (message.hasOutput &&
            result.output->InArenaAt(&message.arenaStart, &message.arenaLength)) {
            message.inArena = true;
        } else {
            arena.Rewind(mark);
            if (message.hasOutput)
                message.spillFd = result.output->TakeSpool(&message.spillSize, &message.tail);
        }
        result.output.reset();
        bytes_ += EncodeResult(message);
        if (message.spillFd >= 0 || bytes_.size() >= kResultsToSend) Send(message.spillFd);
    }

    void Send(int fd = -1) {
        if (bytes_.empty()) return;
        int sent = SendMessage(kWorkerSocket, bytes_, fd);
        if (fd >= 0) ::close(fd);
        if (sent != 0) ::_exit(0);
        bytes_.clear();
    }

private:
    std::string bytes_;
};

// Converts jobs until the parent closes the socket; never returns.
[[noreturn]] void WorkerMain(int socket, int arenaFd, pid_t parent, const PoolSettings &settings,
                             PoolWork &work, WorkerProgress &progress) {
    ArenaWriter arena(arenaFd);  // mapped before the memory limit is set
    PrepareWorker(socket, parent, settings);
    MessageReader reader;
    ResultBatch results;
    for (;;) {
        MessageReader::State state;
        while ((state = reader.ReadPacket(kWorkerSocket)) == MessageReader::State::Partial) {
        }
        if (state != MessageReader::State::Complete) ::_exit(0);
        std::optional<std::vector<JobRequest>> requests = DecodeRequests(reader.Message());
        if (!requests) ::_exit(2);
        for (const JobRequest &request : *requests) {
            const uint64_t mark = arena.Head();
            progress.begun.fetch_add(1, std::memory_order_relaxed);
            progress.startedNs.store(NowNs(), std::memory_order_release);
            JobResult result = RunGuarded(work, request, arena);
            progress.endedNs.store(NowNs(), std::memory_order_relaxed);
            progress.startedNs.store(0, std::memory_order_release);
            results.Add(std::move(result), arena, mark);
        }
        results.Send();
    }
}

// ---- the parent's side ------------------------------------------------------

struct Queued {
    JobRequest request;
    uint64_t sequence;    // its place in job order
    unsigned losses = 0;  // workers that ended holding it before it was begun
};

// A worker has up to kQueuedPerWorker jobs: the one it converts, those it
// has done but not yet answered, and those waiting in its socket, so it never
// waits for the parent between documents. It converts them in order and
// answers them in order, so jobs[0] is its job number `answered`, and its
// progress tells which one is under way.
struct Worker {
    pid_t pid = -1;
    int socket = -1;
    std::deque<Queued> jobs;
    uint64_t answered = 0;  // results received from this process
    WorkerProgress *progress = nullptr;
    MessageReader reader;
    std::shared_ptr<ArenaMap> arena;  // its output arena; null: it spools every output
    int64_t heardNs = 0;              // when it was last given jobs while it had none, or answered
    bool usable = true;               // false: the limits let no process be started in this slot

    bool Running() const { return pid > 0; }

    // When it last showed progress: jobs given or answered, a job ended.
    int64_t LastProgressNs() const {
        return std::max(heardNs, progress->endedNs.load(std::memory_order_acquire));
    }

    // The place in jobs of the one under way, if the worker is converting one.
    std::optional<size_t> UnderWay() const {
        if (progress->startedNs.load(std::memory_order_acquire) == 0) return std::nullopt;
        const uint64_t begun = progress->begun.load(std::memory_order_acquire);
        if (begun <= answered || begun - answered > jobs.size()) return std::nullopt;
        return static_cast<size_t>(begun - 1 - answered);
    }
};

class Pool {
public:
    Pool(const PoolSettings &settings, PoolWork &work)
        : settings_(settings),
          work_(&work),
          workers_(WorkersTheLimitsAllow(std::max(1u, settings.workers))),
          window_(kWindowPerWorker * workers_.size()) {
        const size_t bytes = sizeof(WorkerProgress) * workers_.size();
        void *shared =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) throw std::bad_alloc();
        progress_ = static_cast<WorkerProgress *>(shared);
        for (size_t i = 0; i < workers_.size(); ++i)
            workers_[i].progress = new (&progress_[i]) WorkerProgress;
    }

    // Every worker is ended at once (one stopped from outside would never
    // see its socket close, and none holds anything the run still needs);
    // then each is collected.
    ~Pool() {
        for (Worker &worker : workers_) {
            // Its last user frees the arena's memory: the worker as it ends,
            // alongside the others, rather than this process one by one.
            worker.arena.reset();
            if (!worker.Running()) continue;
            ::kill(worker.pid, SIGKILL);
            ::shutdown(worker.socket, SHUT_RDWR);
        }
        for (Worker &worker : workers_)
            if (worker.Running()) Reap(worker, false);
        ::munmap(progress_, sizeof(WorkerProgress) * workers_.size());
    }

    // Kept workers: the next run's work, started afresh with the workers
    // as the last run left them (between jobs, holding none). A run with
    // fewer workers than asked for says so again.
    void Rebind(PoolWork &work) {
        work_ = &work;
        moreJobs_ = true;
        inputFd_ = -1;
        handedOut_ = taken_ = 0;
        retry_.clear();
        finished_.clear();
        if (!notice_.empty()) work_->Notice(notice_);
    }

    const PoolSettings &Settings() const { return settings_; }

    void Run() {
        for (;;) {
            HandOut();
            TakeInOrder();
            if (!moreJobs_ && retry_.empty() && Busy() == 0 && finished_.empty()) return;
            Wait();
        }
    }

private:
    struct Finished {
        JobRequest request;
        JobResult result;
    };

    // Says once that fewer workers run than were asked for, and why.
    void Notice(size_t running, const std::string &cause) {
        if (noticed_) return;
        noticed_ = true;
        notice_ = ("running " + std::to_string(running) + " worker" + (running == 1 ? "" : "s") +
                   ", not " + std::to_string(std::max(1u, settings_.workers)) + ": " + cause);
        work_->Notice(notice_);
    }

    // As many workers as asked for while each can have its socket and the
    // parent keeps kSpareFiles besides; at least one.
    size_t WorkersTheLimitsAllow(size_t wanted) {
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
            return wanted;
        const long limit = static_cast<long>(std::min<rlim_t>(files.rlim_cur, 1 << 20));
        const long room = limit - OpenFiles() - kSpareFiles;
        const size_t allowed = static_cast<size_t>(std::max(1L, room));
        if (allowed >= wanted) return wanted;
        Notice(allowed, "the limit of open files (" + std::to_string(limit) + ") allows no more");
        return allowed;
    }

    static long OpenFiles() {
        long count = 0;
        if (DIR *fds = ::opendir("/proc/self/fd")) {
            while (const dirent *entry = ::readdir(fds))
                if (entry->d_name[0] != '.') ++count;
            ::closedir(fds);
            return count - 1;  // the listing's own
        }
        for (int fd = 0; fd < 1024; ++fd)
            if (::fcntl(fd, F_GETFD) != -1) ++count;
        return count;
    }

    size_t Busy() const {
        size_t jobs = 0;
        for (const Worker &worker : workers_) jobs += worker.jobs.size();
        return jobs;
    }

    // The next job to hand out: one a lost worker had not begun, else a new
    // one while the window allows.
    std::optional<Queued> NextQueued() {
        if (!retry_.empty()) {
            Queued queued = std::move(retry_.front());
            retry_.pop_front();
            return queued;
        }
        if (!moreJobs_ || inputFd_ >= 0 || handedOut_ >= taken_ + window_) return std::nullopt;
        int waitFd = -1;
        std::optional<JobRequest> request = work_->Next(&waitFd);
        if (!request) {
            if (waitFd >= 0)
                inputFd_ = waitFd;
            else
                moreJobs_ = false;
            return std::nullopt;
        }
        return Queued{std::move(*request), handedOut_++};
    }

    // Gives jobs to the workers, a batch at a time, starting workers as they
    // are needed.
    void HandOut() {
        while (Worker *worker = WorkerWithRoom()) {
            std::vector<Queued> batch;
            while (batch.size() < kBatch)
                if (std::optional<Queued> queued = NextQueued())
                    batch.push_back(std::move(*queued));
                else
                    break;
            if (batch.empty()) return;
            Give(*worker, std::move(batch));
        }
    }

    // An idle worker first, then a slot to start one in, then one with room
    // for a batch.
    Worker *WorkerWithRoom() {
        for (Worker &worker : workers_)
            if (worker.Running() && worker.jobs.empty()) return &worker;
        for (Worker &worker : workers_)
            if (!worker.Running() && worker.usable) return &worker;
        for (Worker &worker : workers_)
            if (worker.jobs.size() + kBatch <= kQueuedPerWorker) return &worker;
        return nullptr;
    }

    // Sends the jobs to the worker in one message, starting it (or a
    // replacement for one that ended while it waited) first.
    void Give(Worker &worker, std::vector<Queued> batch) {
        std::string message;
        for (const Queued &queued : batch) message += EncodeRequest(queued.request);
        std::string failure;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!worker.Running() && !Start(worker, &failure)) {
                if (GiveUpSlot(worker, failure)) {
                    for (size_t i = batch.size(); i > 0; --i)
                        retry_.push_front(std::move(batch[i - 1]));
                    return;
                }
                break;
            }
            if (SendMessage(worker.socket, message) == 0) {
                if (worker.jobs.empty()) worker.heardNs = NowNs();
                for (Queued &queued : batch) worker.jobs.push_back(std::move(queued));
                return;
            }
            // It ended: the job it was converting fails, the others go to
            // other workers, and the batch to a new one.
            failure = Reap(worker, false);
            if (!worker.jobs.empty()) LoseEnded(worker, failure);
        }
        for (Queued &queued : batch) {
            JobResult result = work_->Lost(queued.request, failure);
            Finish(queued.sequence, std::move(queued.request), std::move(result));
        }
    }

    // A worker that cannot be started while another runs (the limit of
    // open files or of processes is reached): the slot is given up, once
    // said, and the others take its jobs.
    bool GiveUpSlot(Worker &worker, const std::string &failure) {
        size_t running = 0;
        for (const Worker &other : workers_) running += other.Running() ? 1 : 0;
        if (running == 0) return false;
        worker.usable = false;
        Notice(running, failure);
        return true;
    }

    bool Start(Worker &worker, std::string *failure) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            *failure = std::string("cannot start a worker: ") + std::strerror(errno);
            return false;
        }
        const pid_t parent = ::getpid();
        worker.progress->begun.store(0);
        worker.progress->startedNs.store(0);
        worker.progress->endedNs.store(0);
        worker.answered = 0;
        int arenaFd = -1;
        worker.arena = ArenaMap::Make(&arenaFd);
        std::fflush(nullptr);  // nothing buffered is written twice
        pid_t pid = ::fork();
        if (pid < 0) {
            *failure = std::string("cannot start a worker: ") + std::strerror(errno);
            ::close(ends[0]);
            ::close(ends[1]);
            if (arenaFd >= 0) ::close(arenaFd);
            worker.arena.reset();
            return false;
        }
        if (pid == 0) {
            ::close(ends[0]);
            WorkerMain(ends[1], arenaFd, parent, settings_, *work_, *worker.progress);
        }
        ::close(ends[1]);
        if (arenaFd >= 0) ::close(arenaFd);
        worker.pid = pid;
        worker.socket = ends[0];
        return true;
    }

    // Closes the worker's socket and collects its end (killing it first when
    // asked); returns how it ended.
    std::string Reap(Worker &worker, bool kill) {
        const pid_t pid = worker.pid;
        if (kill) ::kill(pid, SIGKILL);
        ::close(worker.socket);
        worker.pid = -1;
        worker.socket = -1;
        worker.reader.Reset();
        worker.arena.reset();  // the results taken from it keep it while they are held
        int status = 0;
        pid_t done;
        do done = ::waitpid(pid, &status, 0);
        while (done < 0 && errno == EINTR);
        return done == pid ? WorkerEnd(status) : "worker ended";
    }

    void Fail(Queued queued, const std::string &reason) {
        JobResult result = work_->Lost(queued.request, reason);
        Finish(queued.sequence, std::move(queued.request), std::move(result));
    }

    // The worker's jobs were not begun, or were done but not answered: they
    // go to the other workers, in order; one lost too often fails.
    void Requeue(Worker &worker, const std::string &reason) {
        for (size_t i = worker.jobs.size(); i > 0; --i) {
            Queued &queued = worker.jobs[i - 1];
            if (++queued.losses >= kMostLosses)
                Fail(std::move(queued), reason);
            else
                retry_.push_front(std::move(queued));
        }
        worker.jobs.clear();
    }

    // The worker is gone: the job it was converting, if any, fails with
    // reason; the others are handed out again. A worker that ended between
    // jobs costs no document.
    void Lose(Worker &worker, const std::string &reason, std::optional<size_t> failed) {
        if (failed && *failed < worker.jobs.size()) {
            Queued queued = std::move(worker.jobs[*failed]);
            worker.jobs.erase(worker.jobs.begin() + static_cast<std::ptrdiff_t>(*failed));
            Fail(std::move(queued), reason);
        }
        Requeue(worker, reason);
    }

    // The worker's process has ended: its progress is final.
    void LoseEnded(Worker &worker, const std::string &reason) {
        Lose(worker, reason, worker.UnderWay());
    }

    void Receive(Worker &worker) {
        switch (worker.reader.ReadPacket(worker.socket)) {
            case MessageReader::State::Partial:
                return;
            case MessageReader::State::Complete:
                break;
            case MessageReader::State::Closed: {
                std::string reason = Reap(worker, false);
                LoseEnded(worker, reason);
                return;
            }
            case MessageReader::State::Broken:
                Reap(worker, true);
                Lose(worker, "worker sent a damaged result", 0);
                return;
        }
        int spillFd = worker.reader.TakeFd();
        std::optional<std::vector<ResultMessage>> messages = DecodeResults(worker.reader.Message());
        if (!messages || messages->size() > worker.jobs.size()) {
            if (spillFd >= 0) ::close(spillFd);
            Reap(worker, true);
            Lose(worker, "worker sent a damaged result", 0);
            return;
        }
        if (!messages->empty()) worker.heardNs = NowNs();
        for (size_t i = 0; i < messages->size(); ++i) {
            ResultMessage &message = (*messages)[i];
            const bool last = i + 1 == messages->size();
            JobResult result;
            result.record = std::move(message.record);
            result.hasOutput = message.hasOutput;
            result.manifestLine = std::move(message.manifestLine);
            uint64_t held = 0;
            if (message.inArena &&
                (!result.hasOutput || !worker.arena ||
                 !worker.arena->Accept(message.arenaStart, message.arenaLength, &held))) {
                if (last && spillFd >= 0) ::close(spillFd);
                Reap(worker, true);
                Lose(worker, "worker sent a damaged result", 0);
                return;
            }
            if (message.inArena)
                result.output = DocumentOutput::FromArena(worker.arena, message.arenaStart,
                                                          message.arenaLength, held);
            else if (result.hasOutput)
                result.output = DocumentOutput::FromSpool(
                    last ? spillFd : -1, last ? message.spillSize : 0, std::move(message.tail));
            else if (last && spillFd >= 0)
                ::close(spillFd);
            Queued queued = std::move(worker.jobs.front());
            worker.jobs.pop_front();
            ++worker.answered;
            Finish(queued.sequence, std::move(queued.request), std::move(result));
        }
    }

    int64_t TimeoutNs() const {
        return static_cast<int64_t>(settings_.timeoutSeconds) * 1000000000;
    }

    // Waits for a result, more input or the nearest deadline: a job under
    // way must end, and a worker between jobs that holds jobs must begin the
    // next, within the timeout. Then ends the workers that did not.
    void Wait() {
        std::vector<pollfd> polled;
        std::vector<Worker *> owners;
        const int64_t now = NowNs();
        int64_t nearest = now + TimeoutNs();
        for (Worker &worker : workers_) {
            if (worker.jobs.empty()) continue;
            polled.push_back(pollfd{worker.socket, POLLIN, 0});
            owners.push_back(&worker);
            const int64_t started = worker.progress->startedNs.load(std::memory_order_acquire);
            nearest =
                std::min(nearest, (started != 0 ? started : worker.LastProgressNs()) + TimeoutNs());
        }
        const int inputFd = std::exchange(inputFd_, -1);  // asked again after the wait
        if (inputFd >= 0) polled.push_back(pollfd{inputFd, POLLIN, 0});
        if (polled.empty()) return;
        const int64_t waitMs = (std::max<int64_t>(nearest - now, 0) + 999999) / 1000000;
        const int wait = owners.empty() ? -1 : static_cast<int>(std::min<int64_t>(waitMs, 1 << 30));
        int ready = ::poll(polled.data(), polled.size(), wait);
        if (ready < 0 && errno != EINTR) return;
        for (size_t i = 0; i < owners.size(); ++i)
            if (ready > 0 && polled[i].revents) Receive(*owners[i]);
        for (Worker *worker : owners) EndIfPastTimeout(*worker);
    }

    // The job under way is read together with its start: a worker that moves
    // on to the next job meanwhile is left alone this time. A worker between
    // jobs that has begun none of those it holds for the timeout (stopped,
    // or frozen in a read) is ended too: its jobs were not begun, so they
    // are handed out again and none fails.
    void EndIfPastTimeout(Worker &worker) {
        if (worker.jobs.empty()) return;
        const uint64_t begun = worker.progress->begun.load(std::memory_order_acquire);
        const int64_t started = worker.progress->startedNs.load(std::memory_order_acquire);
        const std::optional<size_t> underWay = worker.UnderWay();
        if (worker.progress->begun.load(std::memory_order_acquire) != begun) return;
        if (started == 0) {
            if (NowNs() - worker.LastProgressNs() < TimeoutNs()) return;
            Reap(worker, true);
            Lose(worker,
                 "worker made no progress for " + std::to_string(settings_.timeoutSeconds) + " s",
                 std::nullopt);
            return;
        }
        if (!underWay || NowNs() - started < TimeoutNs()) return;
        Reap(worker, true);
        Lose(worker, "timed out after " + std::to_string(settings_.timeoutSeconds) + " s",
             underWay);
    }

    // A finished job waits in its place, counted from the oldest not taken.
    // The first result of a job stands.
    void Finish(uint64_t sequence, JobRequest request, JobResult result) {
        if (sequence < taken_) return;
        const size_t place = static_cast<size_t>(sequence - taken_);
        if (finished_.size() <= place) finished_.resize(place + 1);
        if (!finished_[place]) finished_[place] = Finished{std::move(request), std::move(result)};
    }

    void TakeInOrder() {
        bool took = false;
        while (!finished_.empty() && finished_.front()) {
            Finished finished = std::move(*finished_.front());
            finished_.pop_front();
            ++taken_;
            took = true;
            work_->Take(finished.request, finished.result);
        }
        if (took) work_->Taken();
    }

    const PoolSettings settings_;
    PoolWork *work_;
    bool noticed_ = false;  // fewer workers than asked for was said; before workers_
    std::string notice_;    // what was said
    std::vector<Worker> workers_;
    const size_t window_;
    bool moreJobs_ = true;
    int inputFd_ = -1;  // the next job has not come: wait for this to be readable
    uint64_t handedOut_ = 0;
    uint64_t taken_ = 0;
    std::deque<Queued> retry_;                      // jobs of lost workers that were not begun
    std::deque<std::optional<Finished>> finished_;  // from job taken_ on; empty: not finished
    WorkerProgress *progress_ = nullptr;            // one per worker, shared with it
};

}  // namespace

void RunInWorkers(const PoolSettings &settings, PoolWork &work) { Pool(settings, work).Run(); }

struct KeptWorkers::Kept {
    std::unique_ptr<Pool> pool;
    pid_t owner = -1;  // the process that started the workers
};

KeptWorkers::KeptWorkers() : kept_(new Kept) {}

// A copy of a process that kept workers (forked, say) holds its parent's
// sockets and process ids: it leaves them to the parent.
KeptWorkers::~KeptWorkers() {
    if (kept_->owner != ::getpid()) (void)kept_->pool.release();
}

void KeptWorkers::Run(const PoolSettings &settings, PoolWork &work) {
    std::unique_lock<std::mutex> alone(inUse_, std::try_to_lock);
    if (!alone) {
        RunInWorkers(settings, work);  // another run holds them: workers of its own
        return;
    }
    Kept &kept = *kept_;
    if (kept.pool && kept.owner != ::getpid()) (void)kept.pool.release();
    if (kept.pool && !(kept.pool->Settings() == settings)) kept.pool.reset();
    try {
        if (kept.pool) {
            kept.pool->Rebind(work);
        } else {
            kept.owner = ::getpid();
            kept.pool = std::make_unique<Pool>(settings, work);
        }
        kept.pool->Run();
    } catch (...) {
        kept.pool.reset();  // a run cut short leaves its workers holding jobs
        throw;
    }
}

}  // namespace sdwbatch
