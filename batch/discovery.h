// SPDX-License-Identifier: MIT
// Turns the command line's FILE|DIR arguments into the inputs to convert, in
// a stable order: arguments as given, directory contents sorted by name and
// searched recursively, then the entries of the --files-from list the same
// way. The search goes one input at a time, so converting can begin before
// it ends, and holds one listing per open directory level.
//
// Every name a walk meets is an input: a regular file (or a symbolic link
// to one) to convert, a directory to search, and anything else with the
// reason it is not converted: passed over ("a FIFO", "a socket", "a
// symbolic link to a directory, not followed", the run's own output
// directory) or unreadable ("dangling symbolic link").
#ifndef SDWBATCH_DISCOVERY_H
#define SDWBATCH_DISCOVERY_H

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/file_list.h"

namespace sdwbatch {

struct Input {
    std::string display;         // the name in messages and JSON
    std::filesystem::path path;  // empty for standard input
    bool standardInput = false;
    bool fromDirectory = false;             // found by searching or listed, so may be passed over
    std::optional<std::string> error;       // why it is not converted (a directory that could
                                            // not be searched, a dangling link, a FIFO, ...)
    bool passOver = false;                  // with error: passed over rather than unreadable
    bool unsearchable = false;              // with error: a directory that could not be listed
    std::filesystem::path folderBelowRoot;  // where it was found below its DIR argument
};

class InputSearch {
public:
    // The list, when given, is searched after the arguments.
    // found: inputs the caller found itself, by their place among the
    // arguments (whose entry there is not searched), taken as they are.
    explicit InputSearch(std::vector<std::string> arguments,
                         std::unique_ptr<FileList> list = nullptr,
                         std::map<size_t, Input> found = {})
        : arguments_(std::move(arguments)), list_(std::move(list)), found_(std::move(found)) {}

    // The next input, or nullopt when there are no more; waits for the
    // list's writer to send the next entry.
    std::optional<Input> Next();
    // As Next, but without waiting: nullopt with *later set when the list's
    // next entry has not come yet (ask again once ListDescriptor() is
    // readable).
    std::optional<Input> NextReady(bool *later);
    int ListDescriptor() const { return list_ ? list_->Descriptor() : -1; }
    // Why the list could not be read to its end; its entries before that
    // were searched.
    const std::optional<std::string> &ListError() const { return listError_; }

    // The file or directory at path (the run's output directory, its
    // manifest) is never searched nor taken as an input: where a walk meets
    // it, it is passed over for reason.
    void Exclude(const std::filesystem::path &path, const std::string &reason);

private:
    struct Entry {
        std::string name;
        unsigned char type;  // as the directory listing gives it (DT_*)
        ino_t inode;
    };
    struct Excluded {
        dev_t device;
        ino_t inode;
        std::string reason;
    };
    struct Folder {
        std::filesystem::path path;
        std::filesystem::path below;  // below its DIR argument
        std::vector<Entry> entries;   // sorted by name
        size_t next = 0;
    };

    // Lists a directory to search; an input that says why when it cannot.
    std::optional<Input> Enter(const std::filesystem::path &path,
                               const std::filesystem::path &below);
    std::optional<Input> NextInFolder();
    std::optional<Input> Search(bool wait, bool *later);
    // The argument as an input; nullopt for a directory, entered instead.
    std::optional<Input> Take(const std::string &argument);
    // The reason path (of that inode number) is excluded, or null.
    const std::string *ExclusionOf(const std::filesystem::path &path, ino_t inode) const;

    std::vector<std::string> arguments_;
    size_t argument_ = 0;
    std::unique_ptr<FileList> list_;
    std::map<size_t, Input> found_;
    std::optional<std::string> listError_;
    std::vector<Folder> folders_;  // innermost last
    std::vector<Excluded> excluded_;
};

// Every input at once.
std::vector<Input> DiscoverInputs(const std::vector<std::string> &arguments);

}  // namespace sdwbatch

#endif
