#include "cli/document_status.h"

#include <cctype>

namespace sdwcat {

namespace {

// The extensions of Writer documents and templates.
bool NamedLikeAWriterDocument(const Input &input) {
    std::string extension = input.path.extension().string();
    for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".sdw" || extension == ".vor";
}

// A file met while searching a directory that is plainly not a Writer
// document is passed over; one named on the command line is claimed to be
// one, so anything else is a failure. A compound file whose structure
// cannot be read is counted apart, as unreadable, unless something marks it
// as a Writer document: then it is a Writer document that failed.
DocumentStatus StatusOfError(const Input &input, sdwhost::ProblemKind kind) {
    switch (kind) {
    case sdwhost::ProblemKind::Missing: return DocumentStatus::Unreadable;
    case sdwhost::ProblemKind::NotOle2:
    case sdwhost::ProblemKind::NotWriter:
        return input.fromDirectory ? DocumentStatus::PassedOver : DocumentStatus::Failed;
    case sdwhost::ProblemKind::DamagedOle2:
        return NamedLikeAWriterDocument(input) ? DocumentStatus::Failed : DocumentStatus::Unreadable;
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
