// SPDX-License-Identifier: MIT
// The outcomes of inputs, their names and the manifest line: the C entry
// points over the renderers' rules (render/).
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "host/c_values.h"
#include "host/result.h"
#include "render/document_status.h"
#include "render/json_metadata.h"
#include "render/manifest_line.h"
#include "sdwhost.h"

extern "C" {

// Gives C callers the outcome of a document as a value, a name, a problem flag or a manifest line.
// The numbers of sdwhost_outcome are cast straight to DocumentStatus, so the two enumerations must
// stay in step. Each cast follows an IsOutcome check, as a C caller can pass any integer.
sdwhost_outcome sdwhost_result_outcome(const sdwhost_result *result) {
    return result ? result->outcome : SDWHOST_OUTCOME_FAILED;
}

const char *sdwhost_outcome_name(sdwhost_outcome outcome) {
    if (!sdwhost_lib::IsOutcome(outcome)) return "failed";
    return sdwhost::StatusName(static_cast<sdwhost::DocumentStatus>(outcome));
}

int sdwhost_outcome_of_name(const char *name) {
    if (!name) return -1;
    // Tries the names in turn, so the outcomes must stay consecutive from CONVERTED to
    // PASSED_OVER; the match is exact, including case.
    for (int outcome = SDWHOST_OUTCOME_CONVERTED; outcome <= SDWHOST_OUTCOME_PASSED_OVER; ++outcome)
        if (std::strcmp(name, sdwhost_outcome_name(static_cast<sdwhost_outcome>(outcome))) == 0)
            return outcome;
    return -1;
}

int sdwhost_outcome_is_problem(sdwhost_outcome outcome) {
    // A value outside the enumeration counts as a problem, in line with the name "failed" it gets
    // above.
    if (!sdwhost_lib::IsOutcome(outcome)) return 1;
    return sdwhost::IsProblem(static_cast<sdwhost::DocumentStatus>(outcome)) ? 1 : 0;
}

const char *sdwhost_span_type(const sdwhost_span *span) {
    return span ? sdwhost::SpanType(sdwhost_lib::SpanOf(span)) : "embedded";
}

sdwhost_status sdwhost_write_manifest_line(const sdwhost_manifest_entry *entry,
                                           sdwhost_writer write, void *user) {
    // The caller's size must reach at least up to pictures, so a record that ends just before that
    // field is accepted. Null warnings are allowed only with a count of 0.
    if (!entry || entry->size < offsetof(sdwhost_manifest_entry, pictures) || !write ||
        (!entry->warnings && entry->warning_count != 0) || !sdwhost_lib::IsOutcome(entry->outcome))
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    try {
        const std::string line = sdwhost::ManifestLine(*entry);
        return write(user, line.data(), line.size()) == 0 ? SDWHOST_OK : SDWHOST_ERROR_STOPPED;
    } catch (const std::bad_alloc &) {
        return SDWHOST_ERROR_OUT_OF_MEMORY;
    }
}

}  // extern "C"
