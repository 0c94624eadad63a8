// SPDX-License-Identifier: MIT
// The input walk's C interface (sdwhost_walk_* in sdwhost.h): the batch's
// own search (InputSearch), driven by the caller one input at a time. The
// walk itself looks at no file it finds; this interface adds what a caller
// planning its own run needs of a file to convert: its size and time stamp,
// from one stat call.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/discovery.h"
#include "batch/file_list.h"
#include "batch/input_arguments.h"
#include "sdwhost.h"

struct sdwhost_walk {
    // Until the first next: what the search is made of.
    std::vector<std::string> inputs;
    std::unique_ptr<sdwbatch::FileList> list;
    std::vector<std::pair<std::string, std::string>> excluded;  // path, reason
    std::optional<sdwbatch::InputSearch> search;                // from the first next on
    // The entry handed over last, whose texts the caller holds.
    sdwbatch::Input current;
    std::string folder;
    size_t found = 0;
    bool ended = false;
    bool listErrorTold = false;
    std::optional<std::string> listError;
};

namespace {

void Describe(const sdwhost_walk &walk, sdwhost_walk_entry &entry) {
    const sdwbatch::Input &input = walk.current;
    entry.found = 1;
    entry.index = walk.found - 1;
    entry.name = input.display.c_str();
    entry.path = input.path.c_str();
    entry.standard_input = input.standardInput ? 1 : 0;
    entry.from_directory = input.fromDirectory ? 1 : 0;
    entry.folder = walk.folder.c_str();
    if (input.error) {
        entry.not_converted = 1;
        entry.status = input.passOver ? SDWHOST_OUTCOME_PASSED_OVER : SDWHOST_OUTCOME_UNREADABLE;
        entry.reason = input.error->c_str();
        entry.unsearchable = input.unsearchable ? 1 : 0;
        return;
    }
    entry.status = SDWHOST_OUTCOME_CONVERTED;
    entry.reason = "";
    struct stat status {};
    if (input.standardInput || ::stat(input.path.c_str(), &status) != 0) return;
    entry.has_file_size = 1;
    entry.file_size = static_cast<uint64_t>(status.st_size);
    entry.has_modified = 1;
    entry.modified = static_cast<int64_t>(status.st_mtim.tv_sec);
    entry.modified_nanoseconds = static_cast<uint32_t>(status.st_mtim.tv_nsec);
}

}  // namespace

sdwhost_walk *sdwhost_walk_new(void) { return new (std::nothrow) sdwhost_walk; }

void sdwhost_walk_free(sdwhost_walk *walk) { delete walk; }

sdwhost_status sdwhost_walk_add_input(sdwhost_walk *walk, const char *path) {
    if (!walk || walk->search) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return sdwbatch::AddInputPath(walk->inputs, path);
}

sdwhost_status sdwhost_walk_add_list(sdwhost_walk *walk, const char *path, char separator) {
    if (!walk || walk->search) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return sdwbatch::OpenInputList(walk->list, walk->listError, path, separator);
}

sdwhost_status sdwhost_walk_exclude(sdwhost_walk *walk, const char *path, const char *reason) {
    if (!walk || walk->search) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return sdwbatch::AddExclusion(walk->excluded, path, reason);
}

sdwhost_status sdwhost_walk_next(sdwhost_walk *walk, sdwhost_walk_entry *entry) {
    if (!walk || !entry || entry->size < sizeof(sdwhost_walk_entry))
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    const size_t size = entry->size;
    std::memset(entry, 0, sizeof *entry);
    entry->size = size;
    entry->name = entry->path = entry->folder = entry->reason = "";
    return sdwbatch::Guarded([&] {
        if (!walk->search) {
            walk->search.emplace(std::move(walk->inputs), std::move(walk->list));
            for (const auto &[path, reason] : walk->excluded) walk->search->Exclude(path, reason);
        }
        std::optional<sdwbatch::Input> input;
        if (!walk->ended) input = walk->search->Next();
        if (!input) {
            walk->ended = true;
            if (walk->search->ListError()) walk->listError = *walk->search->ListError();
            if (walk->listError && !walk->listErrorTold) {
                walk->listErrorTold = true;
                return SDWHOST_ERROR_READ;
            }
            return SDWHOST_OK;
        }
        walk->current = std::move(*input);
        walk->folder = walk->current.folderBelowRoot.string();
        ++walk->found;
        Describe(*walk, *entry);
        return SDWHOST_OK;
    });
}

const char *sdwhost_walk_list_error(const sdwhost_walk *walk) {
    return walk && walk->listError ? walk->listError->c_str() : nullptr;
}
