// SPDX-License-Identifier: MIT
#include "cli/document_status.h"

namespace sdwcat {

namespace {

// A file met while searching a directory that is plainly not a Writer
// document is passed over; one named on the command line is claimed to be
// one, so anything else is a failure. A compound file whose structure
// cannot be read is counted apart, as unreadable, unless something marks it
// as a Writer document (its name, its CompObj, a Writer stream in what could
// be read): then it is a Writer document that failed.
DocumentStatus StatusOfError(const Input &input, const sdwhost::DocumentError &error) {
    switch (error.Kind()) {
        case sdwhost::ProblemKind::Missing:
        case sdwhost::ProblemKind::ReadError:
            return DocumentStatus::Unreadable;
        case sdwhost::ProblemKind::NotOle2:
        case sdwhost::ProblemKind::NotWriter:
            return input.fromDirectory ? DocumentStatus::PassedOver : DocumentStatus::Failed;
        case sdwhost::ProblemKind::DamagedOle2:
            return error.MarkedAsWriter() ? DocumentStatus::Failed : DocumentStatus::Unreadable;
        case sdwhost::ProblemKind::Refused:
        case sdwhost::ProblemKind::OutOfMemory:
        case sdwhost::ProblemKind::HostFailure:
            return DocumentStatus::Failed;
    }
    return DocumentStatus::Failed;
}

}  // namespace

void RecordOutcome(const Input &input, const sdwhost::ConversionResult &result,
                   DocumentRecord &record) {
    record.warnings = result.warnings;
    if (result.error) {
        record.status = StatusOfError(input, *result.error);
        record.reason = result.error->what();
        return;
    }
    record.status = result.readInPart         ? DocumentStatus::ReadInPart
                    : result.warnings.empty() ? DocumentStatus::Converted
                                              : DocumentStatus::ConvertedWithWarnings;
    record.characters = result.model.characters;
}

}  // namespace sdwcat
