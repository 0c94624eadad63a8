// SPDX-License-Identifier: MIT
// A batch as the C interface builds it up (sdwhost_batch_*): its inputs,
// its settings, and what its one run left to ask about.
#ifndef SDWBATCH_BATCH_H
#define SDWBATCH_BATCH_H

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/discovery.h"
#include "batch/file_list.h"
#include "batch/worker_pool.h"
#include "sdwhost.h"

struct sdwhost_batch {
    // The inputs as added: paths to search ("-" for standard input), and
    // in found, by their place among them, inputs the caller found itself.
    std::vector<std::string> inputs;
    std::map<size_t, sdwbatch::Input> found;
    std::unique_ptr<sdwbatch::FileList> list;                   // more inputs, read after them
    std::vector<std::pair<std::string, std::string>> excluded;  // path, reason
    const sdwhost_options *options = nullptr;                   // the caller's; null: the defaults
    sdwhost_layout layout = SDWHOST_LAYOUT_TEXT;
    unsigned jobs = 1;
    bool isolated = false;  // in worker processes even with one job
    unsigned timeoutSeconds = 60;
    uint64_t maxMemoryMib = 0;  // 0: no limit
    bool manifest = false;      // manifest lines and digests
    bool countFirst = false;
    sdwhost_workers *workers = nullptr;  // kept worker processes to run in; null: its own
    bool ran = false;
    std::atomic<bool> stopped{false};  // hand out no more inputs
    std::optional<std::string> listError;
};

// Worker processes kept across batches (sdwhost_workers_*).
struct sdwhost_workers {
    sdwbatch::KeptWorkers kept;
};

namespace sdwbatch {

// Runs the batch once, calling back as the interface says.
sdwhost_status RunBatch(sdwhost_batch &batch, const sdwhost_batch_callbacks &callbacks, void *user);

}  // namespace sdwbatch

#endif
