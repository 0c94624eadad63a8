// SPDX-License-Identifier: MIT
#include "cli/formats.h"

#include <algorithm>
#include <vector>

namespace sdwcat {

namespace {

// Order matters: DefaultFormat returns the first row, and the name and extension lists follow the
// rows. Values are matched to the fields of OutputFormat by position.
constexpr OutputFormat kFormats[] = {
    {"text", ".txt", SDWHOST_LAYOUT_TEXT, false, true,
     "body paragraphs, one a line, then the notes and the page styles' texts (headers, footers)"},
    {"json", ".json", SDWHOST_LAYOUT_JSON, false, true, "one JSON object per document"},
    {"jsonl", ".json", SDWHOST_LAYOUT_JSONL, false, true, "one JSON object per line"},
    {"html", ".html", SDWHOST_LAYOUT_HTML, false, true,
     "one HTML5 file per document: headings, lists, tables, notes, headers and footers"},
    {"markdown", ".md", SDWHOST_LAYOUT_MARKDOWN, false, true,
     "CommonMark with GFM tables: headings, lists, tables, notes as footnotes"},
    // The trace shows the filter's classic calls unless --extended asks for more.
    {"trace", ".trace", SDWHOST_LAYOUT_TRACE, true, false, "the filter's calls, one a line"},
};

std::string JoinAsList(const std::vector<std::string> &items) {
    std::string list;
    for (size_t index = 0; index < items.size(); ++index) {
        // The separator goes before each item but the first: for a, b, c it is ", " at index 1 and
        // " or " at index 2, giving "a, b or c". One item stands alone, and no items give an empty
        // string.
        if (index > 0) list += index + 1 == items.size() ? " or " : ", ";
        list += items[index];
    }
    return list;
}

}  // namespace

std::span<const OutputFormat> OutputFormats() { return kFormats; }

const OutputFormat &DefaultFormat() { return kFormats[0]; }

const OutputFormat *FindFormat(std::string_view name) {
    // The comparison is exact, so "JSON" finds nothing and yields null.
    for (const OutputFormat &format : kFormats)
        if (name == format.name) return &format;
    return nullptr;
}

std::string FormatNameList() {
    std::vector<std::string> names;
    for (const OutputFormat &format : kFormats) names.push_back(format.name);
    return JoinAsList(names);
}

std::string ExtensionList() {
    std::vector<std::string> extensions;
    // json and jsonl share ".json", which is kept once, at its first place: ".txt, .json, .html,
    // .md or .trace".
    for (const OutputFormat &format : kFormats)
        if (std::find(extensions.begin(), extensions.end(), format.extension) == extensions.end())
            extensions.push_back(format.extension);
    return JoinAsList(extensions);
}

}  // namespace sdwcat
