// SPDX-License-Identifier: MIT
// The HTML format: one self-contained HTML5 file per document.
//
//   <!DOCTYPE html> <html> <head> charset, title, the metadata as <meta>
//   elements by Dublin Core names </head>
//   <body> <header> the page styles' headers </header>
//   <main> the body: <h1>-<h6>, <p>, <ol>/<ul>/<li> (nested by level, an
//   ordered list with its number format as type and its first number as start),
//   <table>/<tr>/<td>, <section> around a section's blocks, a text frame's paragraphs in an
//   <aside>, each note's mark as <sup><a href="#note-N" id="note-ref-N">N</a></sup> </main>
//   <section class="notes"> <ol> each note, linking back </ol> </section>
//   <footer> the page styles' footers </footer> </body> </html>
//
// Every text and attribute value is escaped.
#include <algorithm>
#include <optional>

#include "render/list_nesting.h"
#include "render/structured_renderer.h"
#include "sdwfilter.h"

namespace sdwhost {

namespace {

void Element(std::string &out, const char *tag, std::string_view text) {
    out += '<';
    out += tag;
    out += '>';
    AppendHtmlEscaped(out, text);
    out += "</";
    out += tag;
    out += ">\n";
}

void Meta(std::string &out, const char *name, const std::string *value) {
    if (!value || value->empty()) return;
    out += "<meta name=\"";
    out += name;
    out += "\" content=\"";
    AppendHtmlEscaped(out, *value);
    out += "\">\n";
}

class HtmlMarkup final : public Markup {
public:
    explicit HtmlMarkup(std::string file) : file_(std::move(file)) {}

    void Begin(std::string &out, const DocumentModel &model,
               const std::vector<std::string> &headers) override {
        out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
        const std::string *title = model.Find(VW_PROP_TITLE);
        Element(out, "title", title && !title->empty() ? std::string_view(*title) : file_);
        Meta(out, "DC.title", title);
        Meta(out, "DC.subject", model.Find(VW_PROP_SUBJECT));
        Meta(out, "DC.description", model.Find(VW_PROP_COMMENT));
        Meta(out, "keywords", model.Find(VW_PROP_KEYWORDS));
        Meta(out, "DC.creator", model.Find(VW_PROP_CREATION_AUTHOR));
        Meta(out, "DC.contributor", model.Find(VW_PROP_CHANGE_AUTHOR));
        const auto &metadata = model.metadata;
        Meta(out, "DCTERMS.created", metadata.creationDate ? &*metadata.creationDate : nullptr);
        Meta(out, "DC.date", metadata.changeDate ? &*metadata.changeDate : nullptr);
        out += "</head>\n<body>\n";
        if (!headers.empty()) {
            out += "<header>\n";
            for (const std::string &paragraph : headers) Element(out, "p", paragraph);
            out += "</header>\n";
        }
        out += "<main>\n";
    }

    void Paragraph(std::string &out, const ParagraphKind &kind, const MarkedText &text) override {
        CloseAside(out);
        if (kind.headingLevel == 0 && kind.listLevel != 0) {
            OpenListItem(out, kind);
            Inline(out, text);
            return;
        }
        CloseLists(out);
        if (kind.headingLevel != 0) {
            const std::string tag = "h" + std::to_string(std::min<uint32_t>(kind.headingLevel, 6));
            out += "<" + tag + ">";
            Inline(out, text);
            out += "</" + tag + ">\n";
            return;
        }
        out += "<p>";
        Inline(out, text);
        out += "</p>\n";
    }

    void StructureBegins(std::string &out, StructureKind kind) override {
        CloseAside(out);
        CloseLists(out);
        out += Tag(kind, false);
    }

    void StructureEnds(std::string &out, StructureKind kind) override {
        CloseAside(out);
        CloseLists(out);
        out += Tag(kind, true);
    }

    void FrameParagraph(std::string &out, std::string_view text) override {
        CloseLists(out);
        if (!inAside_) out += "<aside>\n";
        inAside_ = true;
        Element(out, "p", text);
    }

    void End(std::string &out, const std::vector<std::vector<std::string>> &notes,
             const std::vector<std::string> &footers) override {
        CloseAside(out);
        CloseLists(out);
        out += "</main>\n";
        if (!notes.empty()) {
            out += "<section class=\"notes\">\n<ol>\n";
            for (size_t n = 0; n < notes.size(); ++n) {
                const std::string number = std::to_string(n + 1);
                out += "<li id=\"note-" + number + "\">";
                out += "<p><a href=\"#note-ref-" + number + "\">\xE2\x86\xA9</a>";
                if (!notes[n].empty()) {
                    out += ' ';
                    AppendHtmlEscaped(out, notes[n][0]);
                }
                out += "</p>\n";
                for (size_t p = 1; p < notes[n].size(); ++p) Element(out, "p", notes[n][p]);
                out += "</li>\n";
            }
            out += "</ol>\n</section>\n";
        }
        if (!footers.empty()) {
            out += "<footer>\n";
            for (const std::string &paragraph : footers) Element(out, "p", paragraph);
            out += "</footer>\n";
        }
        out += "</body>\n</html>\n";
    }

private:
    static const char *Tag(StructureKind kind, bool end) {
        switch (kind) {
            case StructureKind::Table:
                return end ? "</table>\n" : "<table>\n";
            case StructureKind::Row:
                return end ? "</tr>\n" : "<tr>\n";
            case StructureKind::Cell:
                return end ? "</td>\n" : "<td>\n";
            case StructureKind::Section:
                return end ? "</section>\n" : "<section>\n";
        }
        return "";
    }

    // A piece in strong, em and u as its emphasis says, the white space at
    // its ends outside them.
    static void AppendEmphasised(std::string &out, std::string_view piece, uint8_t emphasis) {
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
        size_t lead = 0;
        while (lead < piece.size() && blank(piece[lead])) ++lead;
        size_t trail = piece.size();
        while (trail > lead && blank(piece[trail - 1])) --trail;
        const bool bold = (emphasis & kEmphasisBold) != 0 && trail > lead;
        const bool italic = (emphasis & kEmphasisItalic) != 0 && trail > lead;
        const bool underline = (emphasis & kEmphasisUnderline) != 0 && trail > lead;
        AppendHtmlEscaped(out, piece.substr(0, lead));
        if (bold) out += "<strong>";
        if (italic) out += "<em>";
        if (underline) out += "<u>";
        AppendHtmlEscaped(out, piece.substr(lead, trail - lead));
        if (underline) out += "</u>";
        if (italic) out += "</em>";
        if (bold) out += "</strong>";
        AppendHtmlEscaped(out, piece.substr(trail));
    }

    void Inline(std::string &out, const MarkedText &text) {
        for (size_t i = 0; i < text.pieces.size(); ++i) {
            AppendEmphasised(out, text.pieces[i], i < text.emphasis.size() ? text.emphasis[i] : 0);
            if (i < text.marks.size() && text.marks[i] != 0) {
                const std::string number = std::to_string(text.marks[i]);
                out += "<sup><a href=\"#note-" + number + "\" id=\"note-ref-" + number + "\">" +
                       number + "</a></sup>";
            }
        }
    }

    // A list item, its lists (and those of the levels above it) opened as
    // render/list_nesting says; the item stays open for a deeper list.
    void OpenListItem(std::string &out, const ParagraphKind &kind) {
        steps_.clear();
        lists_.Item(kind, steps_);
        WriteSteps(out);
    }

    void CloseLists(std::string &out) {
        steps_.clear();
        lists_.End(steps_);
        WriteSteps(out);
    }

    void WriteSteps(std::string &out) {
        for (const ListStep &step : steps_) {
            switch (step.kind) {
                case ListStep::kCloseItem:
                    out += "</li>\n";
                    break;
                case ListStep::kCloseList:
                    out += step.ordered ? "</ol>\n" : "</ul>\n";
                    break;
                case ListStep::kOpenList:
                    if (!step.ordered) {
                        out += "<ul>\n";
                        break;
                    }
                    out += "<ol";
                    if (step.format != 0 && step.format != '1') {
                        out += " type=\"";
                        out += step.format;
                        out += '"';
                    }
                    if (step.start > 1) out += " start=\"" + std::to_string(step.start) + '"';
                    out += ">\n";
                    break;
                case ListStep::kOpenItem:
                    out += step.last ? "<li>" : "<li>\n";
                    break;
            }
        }
    }

    void CloseAside(std::string &out) {
        if (inAside_) out += "</aside>\n";
        inAside_ = false;
    }

    std::string file_;
    ListNesting lists_;
    std::vector<ListStep> steps_;
    bool inAside_ = false;
};

class HtmlRenderer final : public StructuredRenderer {
public:
    HtmlRenderer(const RendererSettings &settings, RenderSink &output,
                 std::unique_ptr<HtmlMarkup> markup)
        : StructuredRenderer(settings, output, *markup), markup_(std::move(markup)) {}

private:
    std::unique_ptr<HtmlMarkup> markup_;
};

}  // namespace

std::unique_ptr<DocumentRenderer> MakeHtmlRenderer(const RendererSettings &settings,
                                                   RenderSink &output) {
    return std::make_unique<HtmlRenderer>(settings, output,
                                          std::make_unique<HtmlMarkup>(settings.file));
}

}  // namespace sdwhost
