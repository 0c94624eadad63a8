// SPDX-License-Identifier: MIT
// A progress bar on standard error, drawn only when it is a terminal and
// there is more than one document: the documents done, documents and bytes
// per second, and the time left at that pace. When the number of documents
// is not known ahead (they come from a list still being written), only the
// documents done and the rates. Messages go through it, so
// they never land in the middle of the bar.
#ifndef SDWCAT_PROGRESS_H
#define SDWCAT_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sdwcat {

class Progress {
public:
    // total: nullopt when not known ahead.
    Progress(std::optional<size_t> total, bool enabled)
        : total_(total), enabled_(enabled && (!total || *total > 1)), started_(Clock::now()) {}
    ~Progress() { Clear(); }

    // The number of inputs, once known.
    void Total(size_t total) {
        total_ = total;
        enabled_ = enabled_ && total > 1;
    }

    // One more input done, of that many bytes.
    void Step(uint64_t bytes);
    // Writes one line to standard error above the bar.
    void Message(const std::string &line);
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    void Draw();

    std::optional<size_t> total_;
    size_t done_ = 0;
    uint64_t bytes_ = 0;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point started_;
    Clock::time_point lastDrawn_{};
};

// The bar's line after the bar itself: "12/40  3.1 docs/s  1.2 MB/s  0:09 left".
std::string ProgressRates(size_t done, size_t total, uint64_t bytes, double seconds);

// Without a total: "12 done  3.1 docs/s  1.2 MB/s".
std::string ProgressRates(size_t done, uint64_t bytes, double seconds);

// True when standard error is a terminal.
bool StandardErrorIsTerminal();

}  // namespace sdwcat

#endif
