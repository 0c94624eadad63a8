// Why a document could not be converted, in words for the user.
#ifndef SDWHOST_DOCUMENT_ERROR_H
#define SDWHOST_DOCUMENT_ERROR_H

#include <stdexcept>
#include <string>

namespace sdwhost {

enum class ProblemKind {
    Missing,       // no such file, or it cannot be read
    NotOle2,       // not an OLE2 compound file at all
    DamagedOle2,   // starts like one, but libgsf cannot read it
    NotWriter,     // an OLE2 file without "StarWriterDocument"
    Refused,       // the filter answered status 9
    HostFailure,   // the host itself failed (memory, a stuck filter)
};

class DocumentError : public std::runtime_error {
public:
    DocumentError(ProblemKind kind, const std::string &cause)
        : std::runtime_error(cause), kind_(kind) {}
    ProblemKind Kind() const { return kind_; }

private:
    ProblemKind kind_;
};

}  // namespace sdwhost

#endif
