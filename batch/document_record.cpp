// SPDX-License-Identifier: MIT
#include "batch/document_record.h"

#include "sdwhost.h"

namespace sdwbatch {

// The statuses are the host library's outcomes, by the same numbers.
static_assert(static_cast<int>(DocumentStatus::Converted) == SDWHOST_OUTCOME_CONVERTED);
static_assert(static_cast<int>(DocumentStatus::ConvertedWithWarnings) ==
              SDWHOST_OUTCOME_CONVERTED_WITH_WARNINGS);
static_assert(static_cast<int>(DocumentStatus::ReadInPart) == SDWHOST_OUTCOME_READ_IN_PART);
static_assert(static_cast<int>(DocumentStatus::Failed) == SDWHOST_OUTCOME_FAILED);
static_assert(static_cast<int>(DocumentStatus::Unreadable) == SDWHOST_OUTCOME_UNREADABLE);
static_assert(static_cast<int>(DocumentStatus::PassedOver) == SDWHOST_OUTCOME_PASSED_OVER);

const char *StatusName(DocumentStatus status) {
    // The cast is sound only while every enumerator keeps the host library's number; a status
    // added to the enum needs its own assertion above, since nothing else here would notice a
    // mismatch.
    return sdwhost_outcome_name(static_cast<sdwhost_outcome>(status));
}

bool IsProblem(DocumentStatus status) {
    // The host library decides which outcomes count; its integer answer becomes a bool here.
    return sdwhost_outcome_is_problem(static_cast<sdwhost_outcome>(status)) != 0;
}

}  // namespace sdwbatch
