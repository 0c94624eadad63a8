// SPDX-License-Identifier: MIT
// The batch's C interface (sdwhost.h): setters check their arguments, and
// nothing thrown inside crosses it.
#include <new>
#include <string>

#include "batch/batch.h"
#include "batch/input_arguments.h"
#include "sdwhost.h"

namespace {

// Collects a batch's inputs and settings in one sdwhost_batch and runs it once. A caller creates
// the batch, adds inputs, lists and exclusions, adjusts settings, then calls sdwhost_batch_run,
// which hands the batch to RunBatch with a private copy of the callbacks. Once ran is set, the
// batch takes no more inputs, exclusions or kept workers and cannot run again. Options and workers
// are held by pointer and are not freed with the batch. Stopping goes through an atomic flag that
// the run reads before it hands out an input.
constexpr unsigned kMostJobs = 1024;

}  // namespace

sdwhost_batch *sdwhost_batch_new(void) { return new (std::nothrow) sdwhost_batch; }

void sdwhost_batch_free(sdwhost_batch *batch) { delete batch; }

sdwhost_status sdwhost_batch_add_input(sdwhost_batch *batch, const char *path) {
    if (!batch || batch->ran) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return sdwbatch::AddInputPath(batch->inputs, path);
}

sdwhost_status sdwhost_batch_add_found(sdwhost_batch *batch, const char *path, const char *name,
                                       int from_directory) {
    if (!batch || !path || !*path || batch->ran) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return sdwbatch::Guarded([&] {
        sdwbatch::Input input;
        input.path = path;
        input.display = name ? name : path;
        input.fromDirectory = from_directory != 0;
        // The key is the place the empty path below is about to take. After one added path, a
        // found input is stored under 1 and inputs[1] stays empty; the search looks in found
        // first, so that empty path is not searched.
        batch->found.emplace(batch->inputs.size(), std::move(input));
        batch->inputs.emplace_back();
        return SDWHOST_OK;
    });
}

sdwhost_status sdwhost_batch_add_list(sdwhost_batch *batch, const char *path, char separator) {
    if (!batch || batch->ran) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return sdwbatch::OpenInputList(batch->list, batch->listError, path, separator);
}

sdwhost_status sdwhost_batch_exclude(sdwhost_batch *batch, const char *path, const char *reason) {
    if (!batch || batch->ran) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return sdwbatch::AddExclusion(batch->excluded, path, reason);
}

sdwhost_status sdwhost_batch_set_options(sdwhost_batch *batch, const sdwhost_options *options) {
    if (!batch) return SDWHOST_ERROR_INVALID_ARGUMENT;
    // Only the pointer is kept, so the options must outlive the run; null goes back to the
    // defaults.
    batch->options = options;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_batch_set_layout(sdwhost_batch *batch, sdwhost_layout layout) {
    if (!batch || layout < SDWHOST_LAYOUT_TEXT || layout > SDWHOST_LAYOUT_MARKDOWN)
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    batch->layout = layout;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_batch_set_jobs(sdwhost_batch *batch, unsigned jobs) {
    // Zero is refused, not read as a default: 1 to 1024 pass, 1025 does not.
    if (!batch || jobs < 1 || jobs > kMostJobs) return SDWHOST_ERROR_INVALID_ARGUMENT;
    batch->jobs = jobs;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_batch_set_isolated(sdwhost_batch *batch, int on) {
    if (!batch) return SDWHOST_ERROR_INVALID_ARGUMENT;
    batch->isolated = on != 0;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_batch_set_timeout(sdwhost_batch *batch, unsigned seconds) {
    if (!batch || seconds < 1) return SDWHOST_ERROR_INVALID_ARGUMENT;
    batch->timeoutSeconds = seconds;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_batch_set_max_memory(sdwhost_batch *batch, uint64_t mib) {
    // The bound keeps the later conversion to bytes within 64 bits: 2^40 MiB shifted left by 20 is
    // 2^60.
    if (!batch || mib > (uint64_t(1) << 40)) return SDWHOST_ERROR_INVALID_ARGUMENT;
    batch->maxMemoryMib = mib;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_batch_set_manifest(sdwhost_batch *batch, int on) {
    if (!batch) return SDWHOST_ERROR_INVALID_ARGUMENT;
    batch->manifest = on != 0;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_batch_set_count_first(sdwhost_batch *batch, int on) {
    if (!batch) return SDWHOST_ERROR_INVALID_ARGUMENT;
    batch->countFirst = on != 0;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_batch_set_workers(sdwhost_batch *batch, sdwhost_workers *workers) {
    if (!batch || batch->ran) return SDWHOST_ERROR_INVALID_ARGUMENT;
    batch->workers = workers;
    return SDWHOST_OK;
}

sdwhost_workers *sdwhost_workers_new(void) { return new (std::nothrow) sdwhost_workers; }

void sdwhost_workers_free(sdwhost_workers *workers) { delete workers; }

sdwhost_status sdwhost_batch_run(sdwhost_batch *batch, const sdwhost_batch_callbacks *callbacks,
                                 void *user) {
    if (!batch || batch->ran) return SDWHOST_ERROR_INVALID_ARGUMENT;
    // Set before the run starts, so a run that fails part-way cannot be repeated either.
    batch->ran = true;
    // Members past the caller's size are taken as null.
    sdwhost_batch_callbacks known{};
    if (callbacks) {
        // The smaller of the two sizes is copied: a caller with a shorter struct is not read past
        // its end, and one with a longer struct cannot overrun known.
        const size_t size = callbacks->size < sizeof known ? callbacks->size : sizeof known;
        const auto *from = reinterpret_cast<const unsigned char *>(callbacks);
        auto *to = reinterpret_cast<unsigned char *>(&known);
        for (size_t i = 0; i < size; ++i) to[i] = from[i];
    }
    known.size = sizeof known;
    return sdwbatch::Guarded([&] { return sdwbatch::RunBatch(*batch, known, user); });
}

void sdwhost_batch_stop(sdwhost_batch *batch) {
    // Inputs already handed out are still finished and reported. The flag is not cleared, so a
    // stop before the run hands out nothing.
    if (batch) batch->stopped.store(true, std::memory_order_relaxed);
}

const char *sdwhost_batch_list_error(const sdwhost_batch *batch) {
    // The text belongs to the batch, so the pointer is good at most until the batch is freed.
    return batch && batch->listError ? batch->listError->c_str() : nullptr;
}
