// The output formats of one converted document, written as the conversion
// goes: each renderer listens to the conversion and writes to the document's
// output, and Finish writes what can only come at the end.
#ifndef SDWCAT_FORMATS_H
#define SDWCAT_FORMATS_H

#include <memory>
#include <string>

#include "cli/document_output.h"
#include "cli/options.h"
#include "host/conversion.h"

namespace sdwcat {

class DocumentRenderer : public sdwhost::ConversionListener {
public:
    // After a successful conversion: the rest of the document.
    virtual void Finish(const sdwhost::ConversionResult &result) = 0;
    // Some of the call trace was written (the conversion reached the filter).
    virtual bool TracedAnything() const { return false; }
};

// text: the body, one paragraph a line; then, unless left out, each
// page-style text as its own block after a blank line.
// json / jsonl: one JSON object, indented or on one line; ends with a newline.
// trace: the call trace.
std::unique_ptr<DocumentRenderer> MakeRenderer(Format format, const std::string &file,
                                               bool pageStyles, DocumentOutput &output);

std::unique_ptr<DocumentRenderer> MakeTextRenderer(bool pageStyles, DocumentOutput &output);
std::unique_ptr<DocumentRenderer> MakeJsonRenderer(const std::string &file, bool oneLine,
                                                   DocumentOutput &output);

}  // namespace sdwcat

#endif
