// SPDX-License-Identifier: MIT
// Why a document could not be converted, in words for the user, and of
// what kind, for a caller that sorts its inputs by outcome:
//
//   NotOle2      not an OLE2 compound file at all (nor an empty file):
//                not ours.
//   NotWriter    a compound file whose directory reads whole and holds no
//                "StarWriterDocument" stream, and whose "\1CompObj" does not
//                name StarWriter: not ours. MarkedAsWriter() tells whether
//                its name (.sdw, .vor) claims it anyway.
//   DamagedOle2  a compound file whose header, allocation tables or
//                directory are damaged (the damage is named in the text),
//                or one whose "\1CompObj" names StarWriter but which has no
//                "StarWriterDocument" stream. MarkedAsWriter() tells whether
//                anything marks it as a Writer document: its name, its
//                "\1CompObj", a "StarWriterDocument" entry in what could be
//                read of its directory.
//   Missing      no such file.
//   ReadError    the file exists but cannot be opened or read (permission,
//                an I/O error, a directory).
//   Refused      the filter answered status 9.
//   OutOfMemory  an allocation failed; the conversion was stopped at once.
//   HostFailure  the host itself failed (a stuck filter, an exception).
#ifndef SDWHOST_DOCUMENT_ERROR_H
#define SDWHOST_DOCUMENT_ERROR_H

#include <stdexcept>
#include <string>

namespace sdwhost {

enum class ProblemKind {
    Missing,
    NotOle2,
    DamagedOle2,
    NotWriter,
    Refused,
    HostFailure,
    ReadError,
    OutOfMemory,
};

class DocumentError : public std::runtime_error {
public:
    DocumentError(ProblemKind kind, const std::string &cause, bool markedAsWriter = false)
        : std::runtime_error(cause), kind_(kind), markedAsWriter_(markedAsWriter) {}
    ProblemKind Kind() const { return kind_; }
    // Something marks the file as a Writer document (see above); only set
    // for NotWriter and DamagedOle2.
    bool MarkedAsWriter() const { return markedAsWriter_; }

private:
    ProblemKind kind_;
    bool markedAsWriter_;
};

}  // namespace sdwhost

#endif
