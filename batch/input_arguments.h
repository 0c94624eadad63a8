// SPDX-License-Identifier: MIT
// The inputs a batch (sdwhost_batch_*) or a walk (sdwhost_walk_*) is given
// through the C interface: one check of the arguments and one copy of them
// for both, and nothing thrown inside crosses the interface.
#ifndef SDWBATCH_INPUT_ARGUMENTS_H
#define SDWBATCH_INPUT_ARGUMENTS_H

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/file_list.h"
#include "sdwhost.h"

namespace sdwbatch {

// What step returns; SDWHOST_ERROR_OUT_OF_MEMORY or SDWHOST_ERROR_FAILED
// when it throws.
template <typename Step>
sdwhost_status Guarded(Step step) {
    try {
        return step();
    } catch (const std::bad_alloc &) {
        return SDWHOST_ERROR_OUT_OF_MEMORY;
    } catch (const std::exception &) {
        return SDWHOST_ERROR_FAILED;
    }
}

// Adds path (not empty) to the inputs.
sdwhost_status AddInputPath(std::vector<std::string> &inputs, const char *path);

// Opens the list at path (not empty), its entries separated by '\n' or
// '\0', as the list, which must be still unset; SDWHOST_ERROR_READ, with
// listError saying why, when it cannot be read.
sdwhost_status OpenInputList(std::unique_ptr<FileList> &list, std::optional<std::string> &listError,
                             const char *path, char separator);

// Adds path (not empty) with its reason to the inputs passed over.
sdwhost_status AddExclusion(std::vector<std::pair<std::string, std::string>> &excluded,
                            const char *path, const char *reason);

}  // namespace sdwbatch

#endif
