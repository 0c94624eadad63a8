// SPDX-License-Identifier: MIT
// sdwcat's output formats, one row each: option parsing, the help text,
// the --output-dir names and the document job all read this table, so a
// new format is a row here and its layout in the host library (render/).
#ifndef SDWCAT_FORMATS_H
#define SDWCAT_FORMATS_H

#include <span>
#include <string>
#include <string_view>

#include "sdwhost.h"

namespace sdwcat {

struct OutputFormat {
    const char *name;        // the value of --format
    const char *extension;   // of the output files under --output-dir
    sdwhost_layout layout;   // the host library's layout it writes
    bool wantsTrace;         // the output is the filter's calls, kept for a failed document too
    bool extendedByDefault;  // asks for extended delivery unless --no-extended
    const char *help;        // --help's description, after "NAME: "
};

// Every format, in the order --help lists them; the first is the default.
std::span<const OutputFormat> OutputFormats();
const OutputFormat &DefaultFormat();

// The format of that name, or null.
const OutputFormat *FindFormat(std::string_view name);

// "a, b or c": the formats' names, or their output files' extensions once
// each, for messages and the help text.
std::string FormatNameList();
std::string ExtensionList();

}  // namespace sdwcat

#endif
