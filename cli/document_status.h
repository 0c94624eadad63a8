// SPDX-License-Identifier: MIT
// What the host's result of a conversion means for the user: the one place
// where the host's facts become the statuses of the manifest and the
// summary.
#ifndef SDWCAT_DOCUMENT_STATUS_H
#define SDWCAT_DOCUMENT_STATUS_H

#include <string>

#include "cli/discovery.h"
#include "cli/document_record.h"
#include "host/conversion.h"

namespace sdwcat {

// Sets the record's status, reason and warnings from the conversion.
void RecordOutcome(const Input &input, const sdwhost::ConversionResult &result,
                   DocumentRecord &record);

}  // namespace sdwcat

#endif
