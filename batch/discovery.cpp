// SPDX-License-Identifier: MIT
#include "batch/discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sdwbatch {

namespace fs = std::filesystem;

namespace {

Input FileInput(const fs::path &path) {
    Input input;
    input.display = path.string();
    input.path = path;
    return input;
}

// What a walked entry is: a directory to search, a file to convert, or a
// name met that is neither, with the reason. A symbolic link to a file is
// taken like the file; one to a directory is not followed (so a loop
// cannot trap the search). The listing's type answers for most entries, so
// they cost no stat call.
struct Kind {
    enum { Directory, File, Other } is;
    bool passOver = false;
    std::string reason;
};

const char *NameOfType(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISDIR(mode)) return "a directory";
    return "not a regular file";
}

std::string Cause(int error) { return std::error_code(error, std::generic_category()).message(); }

Kind LinkKind(const fs::path &path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) {
        if (errno == ENOENT) return {Kind::Other, false, "dangling symbolic link"};
        return {Kind::Other, false, "symbolic link to an unreachable target: " + Cause(errno)};
    }
    if (S_ISREG(target.st_mode)) return {Kind::File, false, {}};
    if (S_ISDIR(target.st_mode))
        return {Kind::Other, true, "a symbolic link to a directory, not followed"};
    return {Kind::Other, true, std::string("a symbolic link to ") + NameOfType(target.st_mode)};
}

Kind KindOf(const fs::path &path, unsigned char type) {
    if (type == DT_DIR) return {Kind::Directory, false, {}};
    if (type == DT_REG) return {Kind::File, false, {}};
    if (type == DT_LNK) return LinkKind(path);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return {Kind::Other, false, Cause(errno)};
    if (S_ISDIR(status.st_mode)) return {Kind::Directory, false, {}};
    if (S_ISREG(status.st_mode)) return {Kind::File, false, {}};
    if (S_ISLNK(status.st_mode)) return LinkKind(path);
    return {Kind::Other, true, NameOfType(status.st_mode)};
}

// A name the walk met that is not converted.
Input MetInput(const fs::path &path, const fs::path &below, bool passOver,
               const std::string &reason) {
    Input met = FileInput(path);
    met.fromDirectory = true;
    met.folderBelowRoot = below;
    met.error = reason;
    met.passOver = passOver;
    return met;
}

Input StandardInput() {
    Input input;
    input.display = std::string(1, '-');
    input.standardInput = true;
    return input;
}

Input Unsearchable(const fs::path &directory, int error) {
    Input unsearchable = FileInput(directory);
    unsearchable.error =
        "cannot search directory: " + std::error_code(error, std::generic_category()).message();
    unsearchable.unsearchable = true;
    return unsearchable;
}

}  // namespace

// A directory that cannot be read, also part-way through, is one input
// that says so.
std::optional<Input> InputSearch::Enter(const fs::path &path, const fs::path &below) {
    DIR *directory = ::opendir(path.c_str());
    if (!directory) return Unsearchable(path, errno);
    Folder folder{path, below, {}, 0};
    errno = 0;
    while (const dirent *entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            folder.entries.push_back(Entry{entry->d_name, entry->d_type, entry->d_ino});
        errno = 0;
    }
    const int error = errno;
    ::closedir(directory);
    if (error) return Unsearchable(path, error);
    std::sort(folder.entries.begin(), folder.entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    folders_.push_back(std::move(folder));
    return std::nullopt;
}

std::optional<Input> InputSearch::NextInFolder() {
    while (!folders_.empty()) {
        Folder &folder = folders_.back();
        if (folder.next == folder.entries.size()) {
            folders_.pop_back();
            continue;
        }
        const Entry &entry = folder.entries[folder.next++];
        fs::path path = folder.path / entry.name;
        if (const std::string *reason = ExclusionOf(path, entry.inode))
            return MetInput(path, folder.below, true, *reason);
        Kind kind = KindOf(path, entry.type);
        switch (kind.is) {
            case Kind::Directory:
                if (auto unsearchable = Enter(path, folder.below / entry.name)) return unsearchable;
                break;  // folder may have moved: the loop looks again
            case Kind::File: {
                Input found = FileInput(path);
                found.fromDirectory = true;
                found.folderBelowRoot = folder.below;
                return found;
            }
            case Kind::Other:
                return MetInput(path, folder.below, kind.passOver, kind.reason);
        }
    }
    return std::nullopt;
}

std::optional<Input> InputSearch::Take(const std::string &argument) {
    std::error_code code;
    if (argument == "-") return StandardInput();
    if (!fs::is_directory(argument, code)) return FileInput(argument);
    struct stat status {};
    if (::stat(argument.c_str(), &status) == 0)
        if (const std::string *reason = ExclusionOf(argument, status.st_ino))
            return MetInput(argument, {}, true, *reason);
    return Enter(argument, {});
}

void InputSearch::Exclude(const fs::path &path, const std::string &reason) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        excluded_.push_back(Excluded{status.st_dev, status.st_ino, reason});
}

// The inode number comes with the listing, so only a name that shares one
// with an excluded file costs a stat call.
const std::string *InputSearch::ExclusionOf(const fs::path &path, ino_t inode) const {
    for (const Excluded &excluded : excluded_) {
        struct stat status {};
        if (excluded.inode == inode && ::lstat(path.c_str(), &status) == 0 &&
            status.st_dev == excluded.device && status.st_ino == excluded.inode)
            return &excluded.reason;
    }
    return nullptr;
}

// The arguments first, then the list's entries; each directory's contents
// before what follows it.
std::optional<Input> InputSearch::Search(bool wait, bool *later) {
    std::string entry;
    for (;;) {
        if (std::optional<Input> found = NextInFolder()) return found;
        if (argument_ < arguments_.size()) {
            const size_t at = argument_++;
            if (auto found = found_.find(at); found != found_.end()) {
                Input input = std::move(found->second);
                found_.erase(found);
                return input;
            }
            if (std::optional<Input> taken = Take(arguments_[at])) return taken;
            continue;
        }
        if (!list_) return std::nullopt;
        switch (list_->Next(&entry, wait)) {
            case FileList::Read::Entry:
                // A list is what a search wrote (find -print0): its files are
                // taken as a directory's are, so one that is not a Writer
                // document is passed over.
                if (std::optional<Input> taken = Take(entry)) {
                    if (!taken->standardInput && !taken->error) taken->fromDirectory = true;
                    return taken;
                }
                continue;
            case FileList::Read::Later:
                *later = true;
                return std::nullopt;
            case FileList::Read::Failed:
                listError_ = list_->Error();
                [[fallthrough]];
            case FileList::Read::End:
                list_.reset();
                return std::nullopt;
        }
    }
}

std::optional<Input> InputSearch::Next() {
    bool later = false;
    return Search(true, &later);
}

std::optional<Input> InputSearch::NextReady(bool *later) {
    *later = false;
    return Search(false, later);
}

std::vector<Input> DiscoverInputs(const std::vector<std::string> &arguments) {
    std::vector<Input> inputs;
    InputSearch search(arguments);
    while (std::optional<Input> input = search.Next()) inputs.push_back(std::move(*input));
    return inputs;
}

}  // namespace sdwbatch
