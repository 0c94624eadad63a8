// SPDX-License-Identifier: MIT
#include "render/document_status.h"

namespace sdwhost {

namespace {

// A file met while searching a directory that is plainly not a Writer
// document is passed over; one named on the command line is claimed to be
// one, so anything else is a failure. A compound file whose structure
// cannot be read is counted apart, as unreadable, unless something marks it
// as a Writer document (its name, its CompObj, a Writer stream in what could
// be read): then it is a Writer document that failed.
DocumentStatus StatusOfError(const DocumentError &error, bool fromDirectory) {
    switch (error.Kind()) {
        case ProblemKind::Missing:
        case ProblemKind::ReadError:
            return DocumentStatus::Unreadable;
        case ProblemKind::NotOle2:
        case ProblemKind::NotWriter:
            return fromDirectory ? DocumentStatus::PassedOver : DocumentStatus::Failed;
        case ProblemKind::DamagedOle2:
            return error.MarkedAsWriter() ? DocumentStatus::Failed : DocumentStatus::Unreadable;
        case ProblemKind::Refused:
        case ProblemKind::OutOfMemory:
        case ProblemKind::HostFailure:
            return DocumentStatus::Failed;
    }
    return DocumentStatus::Failed;
}

}  // namespace

DocumentStatus StatusOf(const ConversionResult &result, bool fromDirectory) {
    if (result.error) return StatusOfError(*result.error, fromDirectory);
    return result.readInPart         ? DocumentStatus::ReadInPart
           : result.warnings.empty() ? DocumentStatus::Converted
                                     : DocumentStatus::ConvertedWithWarnings;
}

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
    return "failed";
}

bool IsProblem(DocumentStatus status) {
    return status == DocumentStatus::ReadInPart || status == DocumentStatus::Failed ||
           status == DocumentStatus::Unreadable;
}

}  // namespace sdwhost
