// SPDX-License-Identifier: MIT
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace sdwcat {

namespace {
// Keeps one status line on a terminal up to date. Step adds to the counts and calls Draw, which
// has ProgressRates format them and rewrites the line in place. Draw sets drawn_, so Clear erases
// only a line that is there; Message clears, prints and draws again beneath.
constexpr size_t kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
}  // namespace

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string ProgressRates(size_t done, size_t total, uint64_t bytes, double seconds) {
    char text[160];
    // Without elapsed time or a finished document there is no pace, and the divisions below would
    // be by zero.
    if (seconds <= 0 || done == 0) {
        std::snprintf(text, sizeof text, "%zu/%zu", done, total);
        return text;
    }
    const double perSecond = static_cast<double>(done) / seconds;
    const double megabytes = static_cast<double>(bytes) / 1e6 / seconds;
    // Adding 0.5 rounds to the nearest second: 10 of 40 done in 4 s is 2.5 a second, so 30 more
    // take 12 s, shown as 0:12.
    const unsigned long left =
        static_cast<unsigned long>(static_cast<double>(total - done) / perSecond + 0.5);
    std::snprintf(text, sizeof text, "%zu/%zu  %.1f docs/s  %.1f MB/s  %lu:%02lu left", done, total,
                  perSecond, megabytes, left / 60, left % 60);
    return text;
}

std::string ProgressRates(size_t done, uint64_t bytes, double seconds) {
    char text[120];
    if (seconds <= 0 || done == 0) {
        std::snprintf(text, sizeof text, "%zu done", done);
        return text;
    }
    std::snprintf(text, sizeof text, "%zu done  %.1f docs/s  %.1f MB/s", done,
                  static_cast<double>(done) / seconds, static_cast<double>(bytes) / 1e6 / seconds);
    return text;
}

void Progress::Draw() {
    if (!enabled_) return;
    lastDrawn_ = Clock::now();
    double seconds = std::chrono::duration<double>(lastDrawn_ - started_).count();
    if (!total_) {
        std::fprintf(stderr, "\r\033[K%s", ProgressRates(done_, bytes_, seconds).c_str());
    } else {
        // Multiplying first keeps the fraction in whole numbers: 12 of 40 fills 30 * 12 / 40 = 9
        // places. A total of zero gives a full bar.
        size_t filled = *total_ ? kBarWidth * done_ / *total_ : kBarWidth;
        std::string bar(filled, '#');
        bar.append(kBarWidth - filled, '.');
        std::fprintf(stderr, "\r\033[K[%s] %s", bar.c_str(),
                     ProgressRates(done_, *total_, bytes_, seconds).c_str());
    }
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::Clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

void Progress::Step(uint64_t bytes) {
    ++done_;
    bytes_ += bytes;
    // The last document is drawn however soon it comes; an unknown total never equals done_,
    // leaving only the interval.
    if (done_ == total_ || Clock::now() - lastDrawn_ >= kRedrawEvery) Draw();
}

void Progress::Message(const std::string &line) {
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    Draw();
}

}  // namespace sdwcat
