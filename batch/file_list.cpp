// SPDX-License-Identifier: MIT
#include "batch/file_list.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sdwbatch {

namespace {

// No longer path can be opened (the system answers ENAMETOOLONG to one of
// PATH_MAX bytes), so an entry is kept to that length, whatever the list
// holds between two separators.
constexpr size_t kLongestEntry = PATH_MAX;

std::string Cause(int error) { return std::strerror(error); }

}  // namespace

std::unique_ptr<FileList> FileList::Open(const std::string &name, char separator,
                                         std::string *error) {
    const bool standardInput = name == "-";
    int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    int cause = fd < 0 ? errno : ::fstat(fd, &status) != 0 ? errno : 0;
    if (!cause && S_ISDIR(status.st_mode)) cause = EISDIR;
    if (cause) {
        if (fd >= 0 && !standardInput) ::close(fd);
        *error = "cannot read the list " + name + ": " + Cause(cause);
        return nullptr;
    }
    return std::unique_ptr<FileList>(new FileList(fd, !standardInput, name, separator));
}

FileList::~FileList() {
    if (owned_) ::close(fd_);
}

std::string FileList::Error() const {
    return "cannot read the list " + name_ + ": " + Cause(error_);
}

// Moves the buffer's next whole entry into *path; false when the buffer
// ends first (what it held stays in entry_).
bool FileList::TakeEntry(std::string *path) {
    while (at_ < end_) {
        const char *begin = buffer_ + at_;
        const void *found = std::memchr(begin, separator_, end_ - at_);
        const size_t length = found ? static_cast<const char *>(found) - begin : end_ - at_;
        entry_.append(begin,
                      std::min(length, kLongestEntry - std::min(entry_.size(), kLongestEntry)));
        at_ += length;
        if (!found) return false;
        ++at_;
        if (entry_.empty()) continue;
        *path = TakeWhole();
        return true;
    }
    return false;
}

// "-" names standard input on the command line; in a list it is a file.
std::string FileList::TakeWhole() {
    std::string path = entry_ == "-" ? "./-" : std::move(entry_);
    entry_.clear();
    return path;
}

// Reads the next piece of the list; without waiting only when some has
// come. False when nothing was read (ended_ or error_ say whether it is
// done).
bool FileList::Fill(bool wait) {
    if (!wait) {
        pollfd ready{fd_, POLLIN, 0};
        int polled;
        do polled = ::poll(&ready, 1, 0);
        while (polled < 0 && errno == EINTR);
        if (polled == 0) return false;
    }
    ssize_t count;
    do count = ::read(fd_, buffer_, sizeof buffer_);
    while (count < 0 && errno == EINTR);
    if (count < 0) error_ = errno;
    if (count <= 0) {
        ended_ = true;
        return false;
    }
    at_ = 0;
    end_ = static_cast<size_t>(count);
    return true;
}

FileList::Read FileList::Next(std::string *path, bool wait) {
    for (;;) {
        if (TakeEntry(path)) return Read::Entry;
        if (ended_) {
            if (error_) return Read::Failed;
            if (entry_.empty()) return Read::End;
            *path = TakeWhole();  // the last entry needs no separator
            return Read::Entry;
        }
        if (!Fill(wait) && !ended_) return Read::Later;
    }
}

}  // namespace sdwbatch
