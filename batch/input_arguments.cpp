// SPDX-License-Identifier: MIT
#include "batch/input_arguments.h"

namespace sdwbatch {

sdwhost_status AddInputPath(std::vector<std::string> &inputs, const char *path) {
    if (!path || !*path) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return Guarded([&] {
        // The text is copied into a string, so the caller may release path afterwards; an
        // allocation failure here comes back as a status through Guarded.
        inputs.emplace_back(path);
        return SDWHOST_OK;
    });
}

sdwhost_status OpenInputList(std::unique_ptr<FileList> &list, std::optional<std::string> &listError,
                             const char *path, char separator) {
    // A list already open is refused rather than replaced; after a failed open the pointer is
    // still null, so another call is accepted.
    if (!path || !*path || list || (separator != '\n' && separator != '\0'))
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    return Guarded([&] {
        std::string error;
        list = FileList::Open(path, separator, &error);
        if (list) return SDWHOST_OK;
        listError = error;
        return SDWHOST_ERROR_READ;
    });
}

sdwhost_status AddExclusion(std::vector<std::pair<std::string, std::string>> &excluded,
                            const char *path, const char *reason) {
    // An empty reason is accepted, but a null one cannot become a std::string.
    if (!path || !*path || !reason) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return Guarded([&] {
        excluded.emplace_back(path, reason);
        return SDWHOST_OK;
    });
}

}  // namespace sdwbatch
