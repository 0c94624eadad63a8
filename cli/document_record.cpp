// SPDX-License-Identifier: MIT
#include "cli/document_record.h"

namespace sdwcat {

const char *StatusName(DocumentStatus status) {
    switch (status) {
        case DocumentStatus::Converted:
            return "converted";
        case DocumentStatus::ConvertedWithWarnings:
            return "converted with warnings";
        case DocumentStatus::ReadInPart:
            return "read in part";
        case DocumentStatus::Failed:
            return "failed";
        case DocumentStatus::Unreadable:
            return "unreadable";
        case DocumentStatus::PassedOver:
            return "passed over";
    }
    // The switch has no default, so a value outside the enumerators, such as one cast from an
    // integer, ends up here and is named as a failure.
    return "failed";
}

// PassedOver is not a problem: StatusOfError gives it to files met in a directory.
bool IsProblem(DocumentStatus status) {
    return status == DocumentStatus::ReadInPart || status == DocumentStatus::Failed ||
           status == DocumentStatus::Unreadable;
}

}  // namespace sdwcat
