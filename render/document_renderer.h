// SPDX-License-Identifier: MIT
// A renderer writes one converted document in one layout as the conversion
// goes: it listens to the conversion and writes to its sink, and Finish
// writes what can only come at the end. Each layout's renderer lives in a
// file of its own (format_*.cpp) and is made through MakeRenderer.
#ifndef SDWHOST_RENDER_DOCUMENT_RENDERER_H
#define SDWHOST_RENDER_DOCUMENT_RENDERER_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/conversion.h"
#include "render/document_status.h"
#include "render/render_sink.h"
#include "sdwhost.h"

namespace sdwhost {

class DocumentRenderer : public ConversionListener {
public:
    // After a successful conversion: the rest of the document, with its
    // status.
    virtual void Finish(const ConversionResult &result, DocumentStatus status) = 0;
    // After a failed conversion, or for an input that could not be
    // converted at all: what the layout writes for a document that failed,
    // if anything.
    virtual void Failed(DocumentStatus, std::string_view /*reason*/,
                        const std::vector<std::string> & /*warnings*/) {}
    // Only a layout that writes the paragraphs' kinds at the end needs them
    // kept in the model.
    bool WantsParagraphKinds() const override { return false; }
};

// What a renderer is told about the document and the options.
struct RendererSettings {
    std::string file;                    // the input as the user named it ("-" for standard input)
    bool pageStyles;                     // the page styles' texts are wanted
    bool extended;                       // extended delivery was asked for: the output names parts
    std::string picturesDirectory = {};  // where the pictures are written; empty: not written
};

// The renderer of a layout; null for a layout the library does not know.
std::unique_ptr<DocumentRenderer> MakeRenderer(sdwhost_layout layout,
                                               const RendererSettings &settings, RenderSink &sink);

// text: the body, one paragraph a line; then, unless left out, each
// page-style text as its own block after a blank line.
std::unique_ptr<DocumentRenderer> MakeTextRenderer(const RendererSettings &settings,
                                                   RenderSink &output);
// json / jsonl: one JSON object, indented or on one line; ends with a newline.
std::unique_ptr<DocumentRenderer> MakeJsonRenderer(const RendererSettings &settings,
                                                   RenderSink &output);
std::unique_ptr<DocumentRenderer> MakeJsonLinesRenderer(const RendererSettings &settings,
                                                        RenderSink &output);
// html: one HTML5 file per document (see docs/structure.md).
std::unique_ptr<DocumentRenderer> MakeHtmlRenderer(const RendererSettings &settings,
                                                   RenderSink &output);
// markdown: CommonMark with GFM tables and footnotes (see docs/structure.md).
std::unique_ptr<DocumentRenderer> MakeMarkdownRenderer(const RendererSettings &settings,
                                                       RenderSink &output);
// trace: the filter's calls as the conversion recorded them.
std::unique_ptr<DocumentRenderer> MakeTraceRenderer(const RendererSettings &settings,
                                                    RenderSink &output);

}  // namespace sdwhost

#endif
