// SPDX-License-Identifier: MIT
// The HTML format: one self-contained HTML5 file per document.
//
//   <!DOCTYPE html> <html> <head> charset, title, the metadata as <meta>
//   elements by Dublin Core names </head>
//   <body> <header> the page styles' headers </header>
//   <main> the body: <h1>-<h6>, <p>, <ol>/<ul>/<li> (nested by level, an
//   ordered list with its number format as type and its first number as start),
//   <table>/<tr>/<td> (colspan for a cell spanning columns), <section>
//   around a section's blocks, a text frame's paragraphs in an <aside>, a
//   comment in an <aside class="comment"> after its paragraph, a paragraph
//   after a page or column break with class "page-break" or
//   "column-break", each note's mark as
//   <sup><a href="#note-N" id="note-ref-N">N</a></sup>; then
//   <section class="pictures">, each picture as a <figure> (an <img> of its
//   file when the pictures are written) </main>
//   <section class="notes"> <ol> each note but the comments, linking back
//   </ol> </section> <footer> the page styles' footers </footer> </body>
//   </html>
//
// Every text and attribute value is escaped.
#include <algorithm>
#include <optional>

#include "render/list_nesting.h"
#include "render/markup_text.h"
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

// The address of file in directory as a relative or absolute URL path:
// the bytes other than letters, digits and - . _ ~ / percent-encoded.
std::string FileAddress(const std::string &directory, const std::string &file) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += file;
    std::string address;
    for (unsigned char c : path) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
        if (kept) {
            address += static_cast<char>(c);
            continue;
        }
        static const char kHex[] = "0123456789ABCDEF";
        address += '%';
        address += kHex[c >> 4];
        address += kHex[c & 15];
    }
    return address;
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
    HtmlMarkup(std::string file, std::string picturesDirectory)
        : file_(std::move(file)), picturesDirectory_(std::move(picturesDirectory)) {}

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
        Block(out, kind, text);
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

    void CellBegins(std::string &out, uint32_t columns) override {
        CloseAside(out);
        CloseLists(out);
        out += "<td colspan=\"" + std::to_string(columns) + "\">\n";
    }

    bool CommentsInPlace() const override { return true; }

    // A comment as an aside after its paragraph, linking back to its mark;
    // the notes at the end leave it out.
    void Comment(std::string &out, size_t number, const CommentInfo *info,
                 const std::vector<std::string> &lines) override {
        CloseAside(out);
        const std::string n = std::to_string(number);
        out += "<aside class=\"comment\" id=\"note-" + n + "\">\n";
        out += "<p><a href=\"#note-ref-" + n + "\">\xE2\x86\xA9</a>";
        const std::string *author = info && info->author ? &*info->author : nullptr;
        const std::string *date = info && info->date ? &*info->date : nullptr;
        if (author) {
            out += ' ';
            AppendHtmlEscaped(out, *author);
        }
        if (date) {
            out += author ? ", <time>" : " <time>";
            AppendHtmlEscaped(out, *date);
            out += "</time>";
        }
        out += "</p>\n";
        for (const std::string &line : lines) Element(out, "p", line);
        out += "</aside>\n";
        inPlace_.push_back(number);
    }

    // A frame's paragraphs as the body's, in an aside; the body's lists
    // close before it, the frame's own before it ends.
    void FrameParagraph(std::string &out, const ParagraphKind &kind,
                        const MarkedText &text) override {
        if (!inAside_) {
            CloseLists(out);
            out += "<aside>\n";
        }
        inAside_ = true;
        Block(out, kind, text);
    }

    // Each picture as a figure named by its caption; a picture written to
    // the pictures directory as an img of that file where browsers show
    // its format, else a link to it.
    void Pictures(std::string &out, const std::vector<Picture> &pictures) override {
        CloseAside(out);
        CloseLists(out);
        if (pictures.empty()) return;
        out += "<section class=\"pictures\">\n";
        for (const Picture &picture : pictures) {
            out += "<figure>";
            const bool shown = picture.file && picture.format &&
                               (*picture.format == "PNG" || *picture.format == "JPEG" ||
                                *picture.format == "GIF" || *picture.format == "BMP");
            std::string address;
            if (picture.file) address = FileAddress(picturesDirectory_, *picture.file);
            if (shown) {
                out += "<img src=\"";
                AppendHtmlEscaped(out, address);
                out += "\" alt=\"";
                AppendHtmlEscaped(out, picture.name);
                out += "\">";
            }
            out += "<figcaption>";
            if (picture.file && !shown) {
                out += "<a href=\"";
                AppendHtmlEscaped(out, address);
                out += "\">";
            }
            AppendHtmlEscaped(out, picture.name);
            if (picture.file && !shown) out += "</a>";
            out += "</figcaption></figure>\n";
        }
        out += "</section>\n";
    }

    void End(std::string &out, const std::vector<std::vector<std::string>> &notes,
             const std::vector<std::string> &footers) override {
        CloseAside(out);
        CloseLists(out);
        out += "</main>\n";
        if (notes.size() > inPlace_.size()) {
            out += "<section class=\"notes\">\n<ol>\n";
            size_t listed = 0;
            for (size_t n = 0; n < notes.size(); ++n) {
                if (std::find(inPlace_.begin(), inPlace_.end(), n + 1) != inPlace_.end()) continue;
                const std::string number = std::to_string(n + 1);
                // After a comment left out, the item's value keeps its number.
                out += "<li id=\"note-" + number + "\"" +
                       (++listed != n + 1 ? " value=\"" + number + "\"" : "") + ">";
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
    // A paragraph as a heading, a list item or a p.
    [[gnu::always_inline]] inline void Block(std::string &out, const ParagraphKind &kind,
                                             const MarkedText &text) {
        if (kind.headingLevel == 0 && kind.listLevel != 0) {
            OpenListItem(out, kind);
            Inline(out, text);
            return;
        }
        CloseLists(out);
        if (kind.headingLevel != 0) {
            const char level = static_cast<char>('0' + std::min<uint32_t>(kind.headingLevel, 6));
            const char open[] = {'<', 'h', level};
            out.append(open, sizeof open);
            BreakClass(out, kind.breakBefore);
            out += '>';
            Inline(out, text);
            const char close[] = {'<', '/', 'h', level, '>', '\n'};
            out.append(close, sizeof close);
            return;
        }
        if (kind.breakBefore == ParagraphBreak::None) {
            out.append("<p>", 3);
        } else {
            out.append("<p", 2);
            BreakClass(out, kind.breakBefore);
            out += '>';
        }
        Inline(out, text);
        out.append("</p>\n", 5);
    }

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
            const uint8_t emphasis = i < text.emphasis.size() ? text.emphasis[i] : 0;
            if (emphasis == 0)
                AppendHtmlEscaped(out, text.pieces[i]);
            else
                AppendEmphasised(out, text.pieces[i], emphasis);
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
        itemBreak_ = kind.breakBefore;
        WriteSteps(out);
    }

    // A page or column break before the element: its class.
    static void BreakClass(std::string &out, ParagraphBreak breakBefore) {
        if (const char *name = BreakName(breakBefore)) {
            out += " class=\"";
            out += name;
            out += "-break\"";
        }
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
                    if (!step.last) {
                        out += "<li>\n";
                        break;
                    }
                    out += "<li";
                    BreakClass(out, itemBreak_);
                    out += ">";
                    break;
            }
        }
    }

    void CloseAside(std::string &out) {
        if (!inAside_) return;
        CloseLists(out);
        out += "</aside>\n";
        inAside_ = false;
    }

    std::string file_;
    ListNesting lists_;
    std::vector<ListStep> steps_;
    ParagraphBreak itemBreak_ = ParagraphBreak::None;  // the break before the item being opened
    std::string picturesDirectory_;
    std::vector<size_t> inPlace_;  // the notes written as comments in place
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
    return std::make_unique<HtmlRenderer>(
        settings, output, std::make_unique<HtmlMarkup>(settings.file, settings.picturesDirectory));
}

}  // namespace sdwhost
