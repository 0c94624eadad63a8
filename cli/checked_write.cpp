// SPDX-License-Identifier: MIT
#include "cli/checked_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace sdwcat {

namespace {

// The list is built on first use, so registration does not depend on the order in which static
// objects are set up.
std::vector<std::function<void()>> &Cleanups() {
    static std::vector<std::function<void()>> cleanups;
    return cleanups;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        // After a short write the next call resumes at the offset reached: if 4 of 10 bytes went
        // out, it offers the 6 from offset 4.
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A zero return sets no errno and makes no progress, so without this the loop could spin
        // forever.
        if (n == 0) return EIO;
        written += static_cast<size_t>(n);
    }
    return 0;
}

std::optional<std::string> WriteStandardOutput(std::string_view bytes) {
    int error = WriteAll(STDOUT_FILENO, bytes);
    if (error == 0) return std::nullopt;
    std::string message = std::string("cannot write standard output: ") + std::strerror(error);
    if (error == EPIPE) EndRunAtOnce(message);
    return message;
}

void AtEarlyEnd(std::function<void()> cleanup) { Cleanups().push_back(std::move(cleanup)); }

void EndRunAtOnce(const std::string &message) {
    // Several threads may meet the end at once; the first one ends the run.
    static std::mutex ending;
    // Never unlocked: later threads block here until _exit, so the cleanups run once, in
    // registration order.
    ending.lock();
    for (auto &cleanup : Cleanups()) cleanup();
    std::fprintf(stderr, "sdwcat: %s\n", message.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

}  // namespace sdwcat
