// SPDX-License-Identifier: MIT
#include "cli/manifest.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/checked_write.h"
#include "cli/options.h"
#include "sdwhost.h"

namespace sdwcat {

// The file is locked (flock) before it is emptied, so a second run given
// the same manifest stops at once instead of writing its lines among the
// first run's. A file that cannot be locked at all (a pipe, a file system
// without locks) is written unlocked.
Manifest::Manifest(const std::filesystem::path &path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw UsageError("cannot write manifest " + path.string() + ": " + std::strerror(errno));
    int locked;
    do locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
        ::close(std::exchange(fd_, -1));
        throw UsageError("cannot write manifest " + path.string() +
                         ": another sdwcat run is writing it");
    }
    struct stat status {};
    regular_ = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    if (regular_ && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(std::exchange(fd_, -1));
        throw UsageError("cannot write manifest " + path.string() + ": " + std::strerror(error));
    }
}

Manifest::~Manifest() {
    if (fd_ >= 0) ::close(fd_);
}

std::string Manifest::Failure(int error) const {
    return "cannot write manifest " + path_.string() + ": " + std::strerror(error);
}

// Each line is written at once, so a run that is stopped leaves the lines
// of every input reported so far. A line that cannot be written whole (a
// full disk) is cut off again, so the file ends with a whole line, and the
// message says the manifest is incomplete.
std::optional<std::string> Manifest::Add(std::string_view line) {
    if (int error = WriteAll(fd_, line)) {
        if (regular_ && ::ftruncate(fd_, static_cast<off_t>(whole_)) != 0) {
            // The cut line stays; the message says the manifest is incomplete.
        }
        // Said on a line of its own, after the cause.
        return Failure(error) + "\nsdwcat: the manifest " + path_.string() +
               " is incomplete: it holds the lines of the first " + std::to_string(lines_) +
               " inputs only";
    }
    whole_ += line.size();
    ++lines_;
    return std::nullopt;
}

std::optional<std::string> Manifest::Close() {
    if (::close(std::exchange(fd_, -1)) != 0)
        return Failure(errno) + "\nsdwcat: the manifest " + path_.string() + " may be incomplete";
    return std::nullopt;
}

}  // namespace sdwcat
