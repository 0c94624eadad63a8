#include "cli/document_status.h"

namespace sdwcat {

namespace {

// A file met while searching a directory that is plainly not a Writer
// document is passed over; one named on the command line is claimed to be
// one, so anything else is a failure. A compound file that cannot be read
// is counted apart: it may or may not have been a Writer document.
DocumentStatus StatusOfError(const Input &input, sdwhost::ProblemKind kind) {
    switch (kind) {
    case sdwhost::ProblemKind::Missing: return DocumentStatus::Unreadable;
    case sdwhost::ProblemKind::NotOle2:
    case sdwhost::ProblemKind::NotWriter:
        return input.fromDirectory ? DocumentStatus::PassedOver : DocumentStatus::Failed;
    case sdwhost::ProblemKind::DamagedOle2:
        return input.fromDirectory ? DocumentStatus::Unreadable : DocumentStatus::Failed;
    case sdwhost::ProblemKind::Refused:
    case sdwhost::ProblemKind::HostFailure: return DocumentStatus::Failed;
    }
    return DocumentStatus::Failed;
}

}  // namespace

void RecordOutcome(const Input &input, const sdwhost::ConversionResult &result,
                   DocumentRecord &record) {
    record.warnings = result.warnings;
    if (result.error) {
        record.status = StatusOfError(input, result.error->Kind());
        record.reason = result.error->what();
        return;
    }
    record.status = result.warnings.empty() ? DocumentStatus::Converted
                                            : DocumentStatus::ConvertedWithWarnings;
    record.characters = result.model.characters;
}

}  // namespace sdwcat
