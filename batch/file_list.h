// SPDX-License-Identifier: MIT
// The list of inputs of --files-from: one path a line, or NUL-separated, so
// that find -print0, xargs and job runners can hand sdwcat any file name.
// The list is read a piece at a time as its writer sends it, so a runner
// that writes one path and waits for its output gets it, and a list of any
// length costs the same memory: one read buffer and the entry being read.
#ifndef SDWBATCH_FILE_LIST_H
#define SDWBATCH_FILE_LIST_H

#include <memory>
#include <optional>
#include <string>

namespace sdwbatch {

class FileList {
public:
    // Opens the list ("-": standard input); null, with *error saying why,
    // when it cannot be read.
    static std::unique_ptr<FileList> Open(const std::string &name, char separator,
                                          std::string *error);
    ~FileList();
    FileList(const FileList &) = delete;
    FileList &operator=(const FileList &) = delete;

    enum class Read {
        Entry,   // *path is the next entry
        Later,   // no whole entry has come yet (only when not waiting)
        End,     // the list is done
        Failed,  // it could not be read on: Error() says why
    };
    // The next entry, in order; empty entries are skipped. Each is a path as
    // it stands (a "-" in the list is a file of that name). Waits for the
    // writer when wait is set; otherwise reads only what has already come.
    Read Next(std::string *path, bool wait);

    // Readable when more of the list may have come.
    int Descriptor() const { return fd_; }
    // "cannot read the list NAME: CAUSE" after Failed.
    std::string Error() const;

private:
    FileList(int fd, bool owned, std::string name, char separator)
        : fd_(fd), owned_(owned), name_(std::move(name)), separator_(separator) {}
    bool TakeEntry(std::string *path);
    std::string TakeWhole();
    bool Fill(bool wait);

    int fd_;
    bool owned_;
    std::string name_;
    char separator_;
    char buffer_[65536];
    size_t at_ = 0, end_ = 0;  // the part of buffer_ not yet taken
    std::string entry_;        // the entry read so far
    bool ended_ = false;
    int error_ = 0;
};

}  // namespace sdwbatch

#endif
