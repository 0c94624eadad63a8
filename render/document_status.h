// SPDX-License-Identifier: MIT
// What the host's result of a conversion means for the user: the one place
// where the host's facts become the statuses of the manifest, the JSON and
// the summary (sdwhost_outcome).
#ifndef SDWHOST_RENDER_DOCUMENT_STATUS_H
#define SDWHOST_RENDER_DOCUMENT_STATUS_H

#include "host/conversion.h"
#include "sdwhost.h"

namespace sdwhost {

enum class DocumentStatus {
    Converted = SDWHOST_OUTCOME_CONVERTED,
    ConvertedWithWarnings = SDWHOST_OUTCOME_CONVERTED_WITH_WARNINGS,
    ReadInPart = SDWHOST_OUTCOME_READ_IN_PART,
    Failed = SDWHOST_OUTCOME_FAILED,
    Unreadable = SDWHOST_OUTCOME_UNREADABLE,
    PassedOver = SDWHOST_OUTCOME_PASSED_OVER,
};

// The status of a conversion's result; fromDirectory: the input was met
// while searching a directory.
DocumentStatus StatusOf(const ConversionResult &result, bool fromDirectory);

// The status as the manifest, the JSON output and the README spell it.
const char *StatusName(DocumentStatus status);

// Counts against the run: the exit status is 1 when any input had one.
bool IsProblem(DocumentStatus status);

}  // namespace sdwhost

#endif
