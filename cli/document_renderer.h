// SPDX-License-Identifier: MIT
// A renderer writes one converted document in one output format as the
// conversion goes: it listens to the conversion and writes to the document's
// output, and Finish writes what can only come at the end. Each format's
// renderer lives in a file of its own (format_*.cpp) and is made through the
// factory its row in the format table names.
#ifndef SDWCAT_DOCUMENT_RENDERER_H
#define SDWCAT_DOCUMENT_RENDERER_H

#include <memory>
#include <string>

#include "cli/document_output.h"
#include "cli/document_record.h"
#include "host/conversion.h"

namespace sdwcat {

class DocumentRenderer : public sdwhost::ConversionListener {
public:
    // After a successful conversion: the rest of the document; the record
    // holds its status.
    virtual void Finish(const sdwhost::ConversionResult &result, const DocumentRecord &record) = 0;
    // After a failed conversion (the record says why): what the format
    // writes for a document that failed, if anything.
    virtual void Failed(const DocumentRecord &) {}
    // Some of the call trace was written (the conversion reached the filter).
    virtual bool TracedAnything() const { return false; }
};

// What a renderer is told about the document and the command line.
struct RendererSettings {
    std::string file;  // the input as the user named it ("-" for standard input)
    bool pageStyles;   // the page styles' texts are wanted
    bool extended;     // extended delivery was asked for: the output names parts
};

using RendererFactory = std::unique_ptr<DocumentRenderer> (*)(const RendererSettings &settings,
                                                              DocumentOutput &output);

// text: the body, one paragraph a line; then, unless left out, each
// page-style text as its own block after a blank line.
std::unique_ptr<DocumentRenderer> MakeTextRenderer(const RendererSettings &settings,
                                                   DocumentOutput &output);
// json / jsonl: one JSON object, indented or on one line; ends with a newline.
std::unique_ptr<DocumentRenderer> MakeJsonRenderer(const RendererSettings &settings,
                                                   DocumentOutput &output);
std::unique_ptr<DocumentRenderer> MakeJsonLinesRenderer(const RendererSettings &settings,
                                                        DocumentOutput &output);
// html: one HTML5 file per document (see docs/structure.md).
std::unique_ptr<DocumentRenderer> MakeHtmlRenderer(const RendererSettings &settings,
                                                   DocumentOutput &output);
// markdown: CommonMark with GFM tables and footnotes (see docs/structure.md).
std::unique_ptr<DocumentRenderer> MakeMarkdownRenderer(const RendererSettings &settings,
                                                       DocumentOutput &output);
// trace: the filter's calls as the conversion recorded them.
std::unique_ptr<DocumentRenderer> MakeTraceRenderer(const RendererSettings &settings,
                                                    DocumentOutput &output);

}  // namespace sdwcat

#endif
