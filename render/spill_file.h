// SPDX-License-Identifier: MIT
// An unnamed temporary file that bytes are appended to and read back from,
// for output too large to keep in memory. Created on first use in $TMPDIR
// (or /tmp) and removed from the directory at once, so it goes when it is
// closed.
#ifndef SDWHOST_RENDER_SPILL_FILE_H
#define SDWHOST_RENDER_SPILL_FILE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace sdwhost {

class SpillFile {
public:
    SpillFile() = default;
    ~SpillFile();
    SpillFile(const SpillFile &) = delete;
    SpillFile &operator=(const SpillFile &) = delete;

    // Appends bytes and returns where they start. Throws std::runtime_error.
    uint64_t Append(std::string_view bytes);
    // Reads size bytes from offset into out. Throws std::runtime_error.
    void Read(uint64_t offset, size_t size, std::string &out) const;
    uint64_t Size() const { return size_; }

    // Hands the open file over (another process's spool arrives as a file
    // descriptor): Adopt takes ownership of fd holding size bytes, Release
    // gives it up (-1 when nothing was spilled).
    void Adopt(int fd, uint64_t size);
    int Release();

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace sdwhost

#endif
