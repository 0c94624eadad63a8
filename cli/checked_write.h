// SPDX-License-Identifier: MIT
// Writes that are checked to the last byte, and the one way a run ends early:
// when standard output is a closed pipe (with SIGPIPE ignored, writes fail
// with EPIPE) no later document can reach its reader, so the run ends at once
// with one message.
#ifndef SDWCAT_CHECKED_WRITE_H
#define SDWCAT_CHECKED_WRITE_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sdwcat {

// Writes all of bytes to fd, going on after short writes and EINTR; returns
// errno of the failure, or 0.
int WriteAll(int fd, std::string_view bytes);

// Writes to standard output; returns "cannot write standard output: CAUSE"
// on failure. A closed pipe ends the run (EndRunAtOnce).
std::optional<std::string> WriteStandardOutput(std::string_view bytes);

// Runs before the process ends early (flushes the manifest, removes a
// half-written output file). Only the main thread registers.
void AtEarlyEnd(std::function<void()> cleanup);

// Runs the cleanups, writes "sdwcat: MESSAGE" to standard error and exits
// with status 1, without waiting for documents still being converted.
[[noreturn]] void EndRunAtOnce(const std::string &message);

}  // namespace sdwcat

#endif
