// SPDX-License-Identifier: MIT
#include "cli/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace sdwcat {

namespace {

using Clock = std::chrono::steady_clock;

// Jobs handed out ahead of the oldest unfinished one, per worker.
constexpr size_t kWindowPerWorker = 12;
// Jobs go to a worker in batches of kBatch, one message each, so sending
// costs a fraction of a system call per document; a worker holds up to
// kQueuedPerWorker, so it always has the next batch when it ends one.
constexpr size_t kBatch = 4;
constexpr size_t kQueuedPerWorker = 8;
// The worker's end of its socket, once it has closed everything else.
constexpr int kWorkerSocket = 3;

std::string WorkerEnd(int status) {
    if (WIFSIGNALED(status)) return "worker killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "worker exited with status " + std::to_string(WEXITSTATUS(status));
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

void PrepareWorker(int socket, pid_t parent, const PoolSettings &settings) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the parent
    if (::getppid() != parent) ::_exit(0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    CloseInheritedFiles(socket);
    if (settings.memoryMib) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*settings.memoryMib) << 20;
        ::setrlimit(RLIMIT_AS, &limit);
    }
}

JobResult RunGuarded(const WorkerJob &work, const JobRequest &request) {
    try {
        return work(request);
    } catch (const std::bad_alloc &) {
        return FailedResult("out of memory");
    } catch (const std::exception &error) {
        return FailedResult(std::string("host failure: ") + error.what());
    }
}

// Sends one job's result, its spilled output as a descriptor.
void SendResult(JobResult result) {
    ResultMessage message;
    message.record = std::move(result.record);
    message.hasOutput = result.hasOutput && result.output;
    if (message.hasOutput)
        message.spillFd = result.output->TakeSpool(&message.spillSize, &message.tail);
    result.output.reset();
    int sent = SendMessage(kWorkerSocket, EncodeResult(message), message.spillFd);
    if (message.spillFd >= 0) ::close(message.spillFd);
    if (sent != 0) ::_exit(0);
}

// Converts jobs until the parent closes the socket; never returns.
[[noreturn]] void WorkerMain(int socket, pid_t parent, const PoolSettings &settings,
                             const WorkerJob &work) {
    PrepareWorker(socket, parent, settings);
    MessageReader reader;
    for (;;) {
        MessageReader::State state;
        while ((state = reader.ReadPacket(kWorkerSocket)) == MessageReader::State::Partial) {
        }
        if (state != MessageReader::State::Complete) ::_exit(0);
        std::optional<std::vector<JobRequest>> requests = DecodeRequests(reader.Message());
        if (!requests) ::_exit(2);
        for (const JobRequest &request : *requests) SendResult(RunGuarded(work, request));
    }
}

// ---- the parent's side ------------------------------------------------------

struct Queued {
    JobRequest request;
    uint64_t sequence;  // its place in job order
};

// A worker has up to kQueuedPerWorker jobs: the one it converts, and those
// waiting in its socket, so it never waits for the parent between
// documents. It converts them in order and answers each as it is done, so
// the first is the one under way.
struct Worker {
    pid_t pid = -1;
    int socket = -1;
    std::deque<Queued> jobs;
    Clock::time_point deadline;  // of the first job
    MessageReader reader;

    bool Running() const { return pid > 0; }
};

class Pool {
public:
    Pool(const PoolSettings &settings, const NextJob &next, const WorkerJob &work,
         const LostJob &lost, const TakeResult &take)
        : settings_(settings), next_(next), work_(work), lost_(lost), take_(take),
          workers_(std::max(1u, settings.workers)),
          window_(kWindowPerWorker * workers_.size()) {}

    // Closing the sockets first lets every worker end at once; then each is
    // collected.
    ~Pool() {
        for (Worker &worker : workers_) {
            if (!worker.Running()) continue;
            if (!worker.jobs.empty()) ::kill(worker.pid, SIGKILL);
            ::shutdown(worker.socket, SHUT_RDWR);
        }
        for (Worker &worker : workers_)
            if (worker.Running()) Reap(worker, false);
    }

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
        std::optional<JobRequest> request = next_(&waitFd);
        if (!request) {
            if (waitFd >= 0) inputFd_ = waitFd;
            else moreJobs_ = false;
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
                if (std::optional<Queued> queued = NextQueued()) batch.push_back(std::move(*queued));
                else break;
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
            if (!worker.Running()) return &worker;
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
            if (!worker.Running() && !Start(worker, &failure)) break;
            if (SendMessage(worker.socket, message) == 0) {
                if (worker.jobs.empty()) worker.deadline = Deadline();
                for (Queued &queued : batch) worker.jobs.push_back(std::move(queued));
                return;
            }
            // It ended with jobs still queued: those go to other workers.
            Requeue(worker, 0);
            failure = Reap(worker, false);
        }
        for (Queued &queued : batch) {
            JobResult result = lost_(queued.request, failure);
            finished_.emplace(queued.sequence, Finished{std::move(queued.request), std::move(result)});
        }
    }

    Clock::time_point Deadline() const {
        return Clock::now() + std::chrono::seconds(settings_.timeoutSeconds);
    }

    bool Start(Worker &worker, std::string *failure) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            *failure = std::string("cannot start a worker: ") + std::strerror(errno);
            return false;
        }
        const pid_t parent = ::getpid();
        std::fflush(nullptr);  // nothing buffered is written twice
        pid_t pid = ::fork();
        if (pid < 0) {
            *failure = std::string("cannot start a worker: ") + std::strerror(errno);
            ::close(ends[0]);
            ::close(ends[1]);
            return false;
        }
        if (pid == 0) {
            ::close(ends[0]);
            WorkerMain(ends[1], parent, settings_, work_);
        }
        ::close(ends[1]);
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
        int status = 0;
        pid_t done;
        do done = ::waitpid(pid, &status, 0);
        while (done < 0 && errno == EINTR);
        return done == pid ? WorkerEnd(status) : "worker ended";
    }

    // The worker's jobs from index `from` on were not begun: they go to the
    // other workers, in order.
    void Requeue(Worker &worker, size_t from) {
        for (size_t i = worker.jobs.size(); i > from; --i) retry_.push_front(std::move(worker.jobs[i - 1]));
        worker.jobs.erase(worker.jobs.begin() + static_cast<std::ptrdiff_t>(from), worker.jobs.end());
    }

    // The worker is gone: its first job fails with reason, the others are
    // handed out again.
    void Lose(Worker &worker, const std::string &reason) {
        Requeue(worker, 1);
        Queued queued = std::move(worker.jobs.front());
        worker.jobs.clear();
        JobResult result = lost_(queued.request, reason);
        finished_.emplace(queued.sequence, Finished{std::move(queued.request), std::move(result)});
    }

    void Receive(Worker &worker) {
        switch (worker.reader.ReadPacket(worker.socket)) {
        case MessageReader::State::Partial:
            return;
        case MessageReader::State::Complete:
            break;
        case MessageReader::State::Closed:
            Lose(worker, Reap(worker, false));
            return;
        case MessageReader::State::Broken:
            Reap(worker, true);
            Lose(worker, "worker sent a damaged result");
            return;
        }
        const int spillFd = worker.reader.TakeFd();
        std::optional<ResultMessage> message = DecodeResult(worker.reader.Message());
        if (!message) {
            if (spillFd >= 0) ::close(spillFd);
            Reap(worker, true);
            Lose(worker, "worker sent a damaged result");
            return;
        }
        JobResult result;
        result.record = std::move(message->record);
        result.hasOutput = message->hasOutput;
        if (result.hasOutput)
            result.output =
                DocumentOutput::FromSpool(spillFd, message->spillSize, std::move(message->tail));
        else if (spillFd >= 0)
            ::close(spillFd);
        Queued queued = std::move(worker.jobs.front());
        worker.jobs.pop_front();
        if (!worker.jobs.empty()) worker.deadline = Deadline();
        finished_.emplace(queued.sequence, Finished{std::move(queued.request), std::move(result)});
    }

    // Waits for a result, more input or the nearest deadline, and ends the
    // workers that passed theirs.
    void Wait() {
        std::vector<pollfd> polled;
        std::vector<Worker *> owners;
        Clock::time_point nearest = Clock::time_point::max();
        for (Worker &worker : workers_) {
            if (worker.jobs.empty()) continue;
            polled.push_back(pollfd{worker.socket, POLLIN, 0});
            owners.push_back(&worker);
            nearest = std::min(nearest, worker.deadline);
        }
        const int inputFd = std::exchange(inputFd_, -1);  // asked again after the wait
        if (inputFd >= 0) polled.push_back(pollfd{inputFd, POLLIN, 0});
        if (polled.empty()) return;
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
        wait = nearest == Clock::time_point::max() ? -1 : std::clamp<decltype(wait)>(wait, 0, 1 << 30);
        int ready = ::poll(polled.data(), polled.size(), static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) return;
        for (size_t i = 0; i < owners.size(); ++i)
            if (ready > 0 && polled[i].revents) Receive(*owners[i]);
        const Clock::time_point now = Clock::now();
        for (Worker *worker : owners)
            if (!worker->jobs.empty() && worker->deadline <= now) {
                Reap(*worker, true);
                Lose(*worker, "timed out after " + std::to_string(settings_.timeoutSeconds) + " s");
            }
    }

    void TakeInOrder() {
        for (auto found = finished_.find(taken_); found != finished_.end();
             found = finished_.find(taken_)) {
            Finished finished = std::move(found->second);
            finished_.erase(found);
            ++taken_;
            take_(finished.request, finished.result);
        }
    }

    const PoolSettings &settings_;
    const NextJob &next_;
    const WorkerJob &work_;
    const LostJob &lost_;
    const TakeResult &take_;
    std::vector<Worker> workers_;
    const size_t window_;
    bool moreJobs_ = true;
    int inputFd_ = -1;  // the next job has not come: wait for this to be readable
    uint64_t handedOut_ = 0;
    uint64_t taken_ = 0;
    std::deque<Queued> retry_;  // jobs of lost workers that were not begun
    std::map<uint64_t, Finished> finished_;
};

}  // namespace

void RunInWorkers(const PoolSettings &settings, const NextJob &next, const WorkerJob &work,
                  const LostJob &lost, const TakeResult &take) {
    Pool(settings, next, work, lost, take).Run();
}

}  // namespace sdwcat
