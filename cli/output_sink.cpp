// SPDX-License-Identifier: MIT
#include "cli/output_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/checked_write.h"
#include "cli/output_names.h"

namespace sdwcat {

namespace fs = std::filesystem;

namespace {

std::string Cause(int error) { return std::strerror(error); }

// Pieces given to one writev (the system's least IOV_MAX).
constexpr int kMostParts = 1024;

class StandardOutput final : public Destination {
public:
    std::optional<std::string> Write(std::string_view bytes) override {
        return WriteStandardOutput(bytes);
    }
    std::optional<std::string> Close() override { return std::nullopt; }
    void Abandon() override {}
};

// The temporary file being written, for a signal handler or an early end
// to remove. Output files are written by the main thread only, one at a
// time.
struct PendingFile {
    std::atomic<bool> active{false};
    int folderFd = -1;
    char name[512] = {};
};
PendingFile pending;

void RemovePending() {
    if (pending.active.exchange(false)) ::unlinkat(pending.folderFd, pending.name, 0);
}

void RemovePendingAndDie(int signal) {
    RemovePending();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void GuardPendingFiles() {
    static bool guarded = false;
    if (guarded) return;
    guarded = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        action.sa_handler = RemovePendingAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(signal, &action, nullptr);
    }
    AtEarlyEnd(RemovePending);
}

// Written under temporaryName in its folder; Close gives it its name.
class OutputFile final : public Destination {
public:
    OutputFile(int folderFd, int fd, std::string temporaryName, std::string name, std::string shown,
               std::optional<timespec> stamp)
        : folderFd_(folderFd),
          fd_(fd),
          temporaryName_(std::move(temporaryName)),
          name_(std::move(name)),
          shown_(std::move(shown)),
          stamp_(stamp) {}
    ~OutputFile() override { Abandon(); }

    std::optional<std::string> Write(std::string_view bytes) override {
        if (int error = WriteAll(fd_, bytes)) return Failure(error);
        return std::nullopt;
    }

    // The file takes its input's modification time, which --skip-existing
    // compares (one it cannot set is converted again then).
    std::optional<std::string> Close() override {
        int error = 0;
        if (stamp_) {
            const timespec times[2] = {{0, UTIME_OMIT}, *stamp_};
            ::futimens(fd_, times);
        }
        if (::close(std::exchange(fd_, -1)) != 0) error = errno;
        if (!error && ::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) != 0)
            error = errno;
        if (error) {
            Abandon();
            return Failure(error);
        }
        pending.active = false;
        ::close(std::exchange(folderFd_, -1));
        return std::nullopt;
    }

    // Removed before it is forgotten, so that a signal in between finds it
    // still registered.
    void Abandon() override {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        if (folderFd_ < 0) return;
        ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
        pending.active = false;
        ::close(std::exchange(folderFd_, -1));
    }

private:
    std::string Failure(int error) const { return "cannot write " + shown_ + ": " + Cause(error); }

    int folderFd_;
    int fd_;
    std::string temporaryName_;
    std::string name_;
    std::string shown_;
    std::optional<timespec> stamp_;
};

// Opens (or makes, then opens) a folder below parent, never through a
// symbolic link (ELOOP, as for a file opened with O_NOFOLLOW).
int OpenBelow(int parent, const std::string &name, bool create) {
    if (create && ::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 && errno == ENOTDIR &&
        ::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode))
        errno = ELOOP;
    return fd;
}

// The temporary name of an output file: ".NAME.part", which no output name
// can take (outputs never begin with a dot). One left by a run that was
// killed is replaced when the document is converted again. It is removed
// before it is made, so a link planted under it is never written through.
// It is registered for removal before it is made, so that a signal that
// comes as it is made (Ctrl-C) cannot leave it behind.
int CreateTemporary(int folderFd, const std::string &name, std::string *temporaryName) {
    *temporaryName = "." + name + ".part";
    pending.active = false;
    pending.folderFd = folderFd;
    temporaryName->copy(pending.name, sizeof pending.name - 1);
    pending.name[std::min(temporaryName->size(), sizeof pending.name - 1)] = '\0';
    pending.active = true;
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(folderFd, temporaryName->c_str(), kFlags, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
    if (::unlinkat(folderFd, temporaryName->c_str(), 0) != 0) return -1;
    return ::openat(folderFd, temporaryName->c_str(), kFlags, 0644);
}

}  // namespace

OutputSink::OutputSink(const std::optional<fs::path> &directory, const std::string &extension)
    : directory_(directory), extension_(extension) {
    if (!directory_) return;
    std::error_code code;
    fs::create_directories(*directory_, code);
    directoryFd_ = ::open(directory_->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd_ < 0)
        throw UsageError("cannot make output directory " + directory_->string() + ": " +
                         (code ? code.message() : Cause(errno)));
    GuardPendingFiles();
}

size_t OutputSink::Plan(const sdwhost_batch_input &input) {
    if (!directory_) return inputs_++;
    Planned planned;
    // A name the walk met that is not a file to convert (a FIFO, a dangling
    // link) takes no output name, so the documents' names do not depend on
    // it.
    if (input.not_converted && input.from_directory) {
        planned_.push_back(std::move(planned));
        return inputs_++;
    }
    std::string folder;
    for (const fs::path &part : fs::path(input.folder)) {
        planned.folders.push_back(SafeFolderName(part.string()));
        folder += '/' + planned.folders.back();
    }
    planned.name = names_.Assign(input.path, extension_, folder);
    struct stat status {};
    if (!input.standard_input && ::stat(input.path, &status) == 0 && S_ISREG(status.st_mode))
        planned.sourceTime = status.st_mtim;
    planned_.push_back(std::move(planned));
    return inputs_++;
}

OutputSink::~OutputSink() {
    if (directoryFd_ >= 0) ::close(directoryFd_);
}

std::string OutputSink::PathOf(size_t index) const {
    if (!directory_ || planned_[index].name.empty()) return {};
    fs::path path = *directory_;
    for (const std::string &folder : planned_[index].folders) path /= folder;
    return (path / planned_[index].name).string();
}

int OutputSink::OpenFolder(const Planned &planned, bool create) const {
    int fd = ::dup(directoryFd_);
    for (const std::string &folder : planned.folders) {
        if (fd < 0) return -1;
        int below = OpenBelow(fd, folder, create);
        int saved = errno;
        ::close(fd);
        errno = saved;
        fd = below;
    }
    return fd;
}

bool OutputSink::OutputExists(size_t index) const {
    int folderFd = OpenFolder(planned_[index], false);
    if (folderFd < 0) return false;
    const Planned &planned = planned_[index];
    struct stat status {};
    bool exists = ::fstatat(folderFd, planned.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISREG(status.st_mode);
    ::close(folderFd);
    if (exists && planned.sourceTime)
        exists = status.st_mtim.tv_sec == planned.sourceTime->tv_sec &&
                 status.st_mtim.tv_nsec == planned.sourceTime->tv_nsec;
    return exists;
}

std::optional<std::string> OutputSink::Flush() {
    if (directoryFd_ < 0 || ::syncfs(directoryFd_) == 0) return std::nullopt;
    return "cannot write " + directory_->string() + ": " + Cause(errno);
}

std::optional<std::string> OutputSink::WriteToStream(const sdwhost_batch_piece *pieces,
                                                     size_t count, size_t *written) {
    *written = 0;
    size_t next = 0;    // the first piece not yet written whole
    size_t offset = 0;  // what of it is written
    while (next < count) {
        iovec parts[kMostParts];
        int used = 0;
        for (size_t i = next; i < count && used < kMostParts; ++i) {
            const size_t skip = i == next ? offset : 0;
            if (pieces[i].length == skip) continue;
            parts[used++] = {const_cast<char *>(pieces[i].bytes) + skip, pieces[i].length - skip};
        }
        if (used == 0) break;
        ssize_t n = ::writev(STDOUT_FILENO, parts, used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            std::string message = "cannot write standard output: " + Cause(error);
            if (error == EPIPE) EndRunAtOnce(message);
            return message;
        }
        *written += static_cast<size_t>(n);
        for (size_t left = static_cast<size_t>(n); next < count;) {
            const size_t rest = pieces[next].length - offset;
            if (left < rest) {
                offset += left;
                break;
            }
            left -= rest;
            offset = 0;
            ++next;
        }
    }
    return std::nullopt;
}

std::unique_ptr<Destination> OutputSink::Open(size_t index, std::string *error) {
    if (!directory_) return std::make_unique<StandardOutput>();
    const Planned &planned = planned_[index];
    int folderFd = OpenFolder(planned, true);
    std::string temporaryName;
    int fd = folderFd < 0 ? -1 : CreateTemporary(folderFd, planned.name, &temporaryName);
    if (fd < 0) {
        *error = "cannot write " + PathOf(index) + ": " + Cause(errno);
        pending.active = false;
        if (folderFd >= 0) ::close(folderFd);
        return nullptr;
    }
    return std::make_unique<OutputFile>(folderFd, fd, std::move(temporaryName), planned.name,
                                        PathOf(index), planned.sourceTime);
}

}  // namespace sdwcat
