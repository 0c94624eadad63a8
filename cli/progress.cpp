#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace sdwcat {

namespace {
constexpr size_t kBarWidth = 30;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void Progress::Draw() {
    if (!enabled_) return;
    size_t filled = total_ ? kBarWidth * done_ / total_ : kBarWidth;
    std::string bar(filled, '#');
    bar.append(kBarWidth - filled, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done_, total_);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::Clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

void Progress::Step() {
    ++done_;
    Draw();
}

void Progress::Message(const std::string &line) {
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    Draw();
}

}  // namespace sdwcat
