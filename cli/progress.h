// A progress bar on standard error, drawn only when it is a terminal and
// there is more than one document. Messages go through it, so they never
// land in the middle of the bar.
#ifndef SDWCAT_PROGRESS_H
#define SDWCAT_PROGRESS_H

#include <cstddef>
#include <string>

namespace sdwcat {

class Progress {
public:
    Progress(size_t total, bool enabled) : total_(total), enabled_(enabled && total > 1) {}
    ~Progress() { Clear(); }

    void Step();
    // Writes one line to standard error above the bar.
    void Message(const std::string &line);
    void Clear();

private:
    void Draw();

    size_t total_;
    size_t done_ = 0;
    bool enabled_;
    bool drawn_ = false;
};

// True when standard error is a terminal.
bool StandardErrorIsTerminal();

}  // namespace sdwcat

#endif
