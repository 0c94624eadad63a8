// SPDX-License-Identifier: MIT
#include "render/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sdwhost {

namespace {

// The message takes its reason from errno, so call this before anything else can change it.
[[noreturn]] void Fail(const char *what) {
    throw std::runtime_error(std::string("temporary file: ") + what + ": " + std::strerror(errno));
}

int CreateUnnamed() {
    const char *directory = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::string pattern =
        std::string(directory && *directory ? directory : "/tmp") + "/sdwcat-XXXXXX";
    // mkstemp replaces the X's in pattern itself, which then holds the name to unlink.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) Fail("cannot create");
    ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

SpillFile::~SpillFile() {
    if (fd_ >= 0) ::close(fd_);
}

// A negative fd leaves the object empty, whatever size says.
void SpillFile::Adopt(int fd, uint64_t size) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    size_ = fd < 0 ? 0 : size;
}

int SpillFile::Release() {
    int fd = fd_;
    fd_ = -1;
    size_ = 0;
    return fd;
}

uint64_t SpillFile::Append(std::string_view bytes) {
    if (fd_ < 0) fd_ = CreateUnnamed();
    const uint64_t start = size_;
    size_t written = 0;
    while (written < bytes.size()) {
        // Writing at an explicit offset makes the descriptor's own file position irrelevant, also
        // for an adopted one.
        ssize_t n = ::pwrite(fd_, bytes.data() + written, bytes.size() - written,
                             static_cast<off_t>(size_ + written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write");
        written += static_cast<size_t>(n);
    }
    // Only a complete append moves the size: after a throw, the next one starts at the same offset
    // and overwrites the partial bytes.
    size_ += bytes.size();
    return start;
}

void SpillFile::Read(uint64_t offset, size_t size, std::string &out) const {
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd_, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before size bytes were read.
        if (n <= 0) Fail("cannot read");
        done += static_cast<size_t>(n);
    }
}

}  // namespace sdwhost
