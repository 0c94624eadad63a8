// SPDX-License-Identifier: MIT
#include "cli/discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sdwcat {

namespace fs = std::filesystem;

namespace {

Input FileInput(const fs::path &path) {
    Input input;
    input.display = path.string();
    input.path = path;
    return input;
}

// The entry's kind without following a symbolic link to a directory (so a
// loop cannot trap the search); a link to a file is taken like the file.
// The listing's type answers for most entries, so they cost no stat call.
enum class Kind { Directory, File, Other };

Kind KindOf(const fs::path &path, unsigned char type) {
    struct stat status {};
    if (type == DT_UNKNOWN) {
        if (::lstat(path.c_str(), &status) != 0) return Kind::Other;
        if (S_ISDIR(status.st_mode)) return Kind::Directory;
        if (S_ISREG(status.st_mode)) return Kind::File;
        if (!S_ISLNK(status.st_mode)) return Kind::Other;
        type = DT_LNK;
    }
    if (type == DT_DIR) return Kind::Directory;
    if (type == DT_REG) return Kind::File;
    if (type == DT_LNK && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return Kind::File;
    return Kind::Other;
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
            folder.entries.push_back(Entry{entry->d_name, entry->d_type});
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
        switch (KindOf(path, entry.type)) {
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
                break;
        }
    }
    return std::nullopt;
}

std::optional<Input> InputSearch::Take(const std::string &argument) {
    std::error_code code;
    if (argument == "-") return StandardInput();
    if (!fs::is_directory(argument, code)) return FileInput(argument);
    return Enter(argument, {});
}

// The arguments first, then the list's entries; each directory's contents
// before what follows it.
std::optional<Input> InputSearch::Search(bool wait, bool *later) {
    std::string entry;
    for (;;) {
        if (std::optional<Input> found = NextInFolder()) return found;
        if (argument_ < arguments_.size()) {
            if (std::optional<Input> taken = Take(arguments_[argument_++])) return taken;
            continue;
        }
        if (!list_) return std::nullopt;
        switch (list_->Next(&entry, wait)) {
            case FileList::Read::Entry:
                // A list is what a search wrote (find -print0): its files are
                // taken as a directory's are, so one that is not a Writer
                // document is passed over.
                if (std::optional<Input> taken = Take(entry)) {
                    taken->fromDirectory = !taken->standardInput;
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

}  // namespace sdwcat
