// The output formats of one converted document.
#ifndef SDWCAT_FORMATS_H
#define SDWCAT_FORMATS_H

#include <string>

#include "host/conversion.h"

namespace sdwcat {

// The body, one paragraph a line; then, unless left out, each page-style
// text as its own block after a blank line.
std::string RenderText(const sdwhost::DocumentModel &model, bool pageStyles);

// One JSON object; indented, or on one line for jsonl. Ends with a newline.
std::string RenderJson(const std::string &file, const sdwhost::ConversionResult &result,
                       bool oneLine);

}  // namespace sdwcat

#endif
