// SPDX-License-Identifier: MIT
// The Markdown format: CommonMark with GitHub's tables and footnotes.
//
// Headings as "#" to "######", paragraphs, list items as "1." (numbered,
// with their numbers) or "-" (bulleted), nested by indenting, tables as GFM tables (the first row
// is the header row; a cell's paragraphs, and any table kept in it, joined by spaces), a text
// frame's paragraphs as paragraphs, each note's mark as "[^N]" and its text
// as a footnote at the end. Every ASCII punctuation character of the text
// is escaped with a backslash and leading white space is written as
// character references, so nothing of the text reads as markup. The page
// styles and the metadata are left out.
#include <algorithm>
#include <cctype>

#include "render/list_nesting.h"
#include "render/markup_text.h"
#include "render/structured_renderer.h"

namespace sdwhost {

namespace {

bool IsAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

void AppendEscaped(std::string &out, std::string_view text, bool atStart) {
    if (atStart) {
        // White space that would begin the paragraph: an indented code block
        // or nothing at all to Markdown; as character references it stays.
        size_t blank = 0;
        while (blank < text.size() && (text[blank] == ' ' || text[blank] == '\t'))
            out += text[blank++] == ' ' ? "&#32;" : "&#9;";
        text.remove_prefix(blank);
    }
    AppendMarkdownEscaped(out, text);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A character next to an emphasis delimiter on its outside that lets the
// delimiter open or close whatever the text inside begins or ends with:
// the paragraph's edge (0), white space, or ASCII punctuation (written
// escaped, so a backslash stands next to the delimiter).
bool FreesDelimiter(char c) { return c == 0 || IsBlank(c) || IsAsciiPunctuation(c); }

// A piece in emphasis: its white space at either end outside the
// delimiters ("**", "*", or both), which CommonMark reads as emphasis only
// when they flank the text inside; where they would not, and where the
// delimiters would touch those of the piece before, the piece is written
// without them, so no delimiter shows as text. CommonMark has no
// underline: an underlined piece stands in the inline HTML element u,
// outside the delimiters (a reader that drops inline HTML keeps its text).
void AppendEmphasised(std::string &out, std::string_view piece, uint8_t emphasis, bool atStart,
                      char after, bool *delimiterLast) {
    size_t lead = 0;
    while (lead < piece.size() && IsBlank(piece[lead])) ++lead;
    size_t trail = piece.size();
    while (trail > lead && IsBlank(piece[trail - 1])) --trail;
    const std::string_view core = piece.substr(lead, trail - lead);
    const bool underline = (emphasis & kEmphasisUnderline) != 0 && !core.empty();
    const char before = lead > 0 ? piece[lead - 1] : (out.empty() ? 0 : out.back());
    const bool touches = lead == 0 && *delimiterLast && !underline;
    const bool opens = !IsAsciiPunctuation(core.empty() ? 0 : core.front()) || lead > 0 ||
                       atStart || FreesDelimiter(before);
    const char next = trail < piece.size() ? piece[trail] : after;
    const bool closes = !IsAsciiPunctuation(core.empty() ? 0 : core.back()) || FreesDelimiter(next);
    std::string delimiter;
    if ((emphasis & kEmphasisBold) != 0) delimiter += "**";
    if ((emphasis & kEmphasisItalic) != 0) delimiter += "*";
    const bool delimited = !delimiter.empty() && !core.empty() && !touches && opens && closes;
    if (!delimited && !underline) {
        AppendEscaped(out, piece, atStart);
        *delimiterLast = false;
        return;
    }
    AppendEscaped(out, piece.substr(0, lead), atStart);
    if (underline) out += "<u>";
    if (delimited) out += delimiter;
    AppendEscaped(out, core, atStart && lead == 0 && !delimited);
    if (delimited) out += delimiter;
    if (underline) out += "</u>";
    AppendEscaped(out, piece.substr(trail), false);
    *delimiterLast = delimited && !underline && trail == piece.size();
}

void AppendMarked(std::string &out, const MarkedText &text) {
    bool delimiterLast = false;
    for (size_t i = 0; i < text.pieces.size(); ++i) {
        const uint8_t emphasis = i < text.emphasis.size() ? text.emphasis[i] : 0;
        const bool marked = i < text.marks.size() && text.marks[i] != 0;
        char after = 0;
        if (marked)
            after = '[';
        else if (i + 1 < text.pieces.size() && !text.pieces[i + 1].empty())
            after = text.pieces[i + 1].front();
        if (emphasis != 0) {
            AppendEmphasised(out, text.pieces[i], emphasis, i == 0, after, &delimiterLast);
        } else {
            AppendEscaped(out, text.pieces[i], i == 0);
            if (!text.pieces[i].empty()) delimiterLast = false;
        }
        if (marked) {
            out += "[^" + std::to_string(text.marks[i]) + "]";
            delimiterLast = false;
        }
    }
}

bool IsEmpty(const MarkedText &text) {
    if (text.marks.empty() && text.pieces.size() == 1) return text.pieces[0].empty();
    if (std::any_of(text.marks.begin(), text.marks.end(), [](size_t mark) { return mark != 0; }))
        return false;
    return std::all_of(text.pieces.begin(), text.pieces.end(),
                       [](std::string_view piece) { return piece.empty(); });
}

class MarkdownMarkup final : public Markup {
public:
    void Begin(std::string &, const DocumentModel &, const std::vector<std::string> &) override {}

    void Paragraph(std::string &out, const ParagraphKind &kind, const MarkedText &text) override {
        if (tableDepth_ > 0) {
            AddToCell(text);
            return;
        }
        if (kind.headingLevel == 0 && kind.listLevel != 0) {
            ListItem(out, kind, text);
            return;
        }
        EndList(out);
        if (kind.headingLevel != 0) {
            levels_.clear();
            out += std::string(std::min<uint32_t>(kind.headingLevel, 6), '#');
            if (!IsEmpty(text)) out += ' ';
            AppendMarked(out, text);
            out += "\n\n";
            return;
        }
        if (IsEmpty(text)) return;  // Markdown has no empty paragraph
        levels_.clear();
        AppendMarked(out, text);
        out += "\n\n";
    }

    void StructureBegins(std::string &out, StructureKind kind) override {
        EndList(out);
        if (kind == StructureKind::Table) {
            if (tableDepth_++ == 0) rows_.clear();
            return;
        }
        if (tableDepth_ != 1) return;  // a table kept in a cell: its text joins the cell's
        if (!rows_.empty())
            for (; spanned_ > 0; --spanned_) rows_.back().emplace_back();
        spanned_ = 0;
        if (kind == StructureKind::Row) rows_.emplace_back();
        if (kind == StructureKind::Cell && !rows_.empty()) rows_.back().emplace_back();
    }

    // GFM has no cells spanning columns: the cell, then an empty one for
    // each column more that it spans, added when the next cell or the row's
    // end comes.
    void CellBegins(std::string &out, uint32_t columns) override {
        StructureBegins(out, StructureKind::Cell);
        if (tableDepth_ == 1 && !rows_.empty()) spanned_ = columns - 1;
    }

    void StructureEnds(std::string &out, StructureKind kind) override {
        if (kind == StructureKind::Row && tableDepth_ == 1 && !rows_.empty())
            for (; spanned_ > 0; --spanned_) rows_.back().emplace_back();
        if (kind != StructureKind::Table || tableDepth_ == 0) return;
        if (--tableDepth_ == 0) {
            levels_.clear();
            WriteTable(out);
        }
    }

    // A frame's paragraphs as the body's; its lists are lists of their own.
    void FrameParagraph(std::string &out, const ParagraphKind &kind,
                        const MarkedText &text) override {
        Paragraph(out, kind, text);
    }

    void End(std::string &out, const std::vector<std::vector<std::string>> &notes,
             const std::vector<std::string> &) override {
        EndList(out);
        for (size_t n = 0; n < notes.size(); ++n) {
            out += "[^" + std::to_string(n + 1) + "]: ";
            bool first = true;
            for (const std::string &paragraph : notes[n]) {
                if (paragraph.empty()) continue;
                if (!first) out += "\n    ";
                AppendEscaped(out, paragraph, true);
                out += '\n';
                first = false;
            }
            if (first) out += "&#160;\n";
            out += '\n';
        }
    }

private:
    // Lists nest as render/list_nesting says, as the HTML format nests
    // them: a numbered item as its number and ".", a bulleted one as "-",
    // its content (and deeper lists) indented to the width of its marker.
    // Levels skipped get empty items; an empty item cannot interrupt the
    // text of the item before, so a blank line comes first. A list that
    // follows another of its level right away takes the other delimiter
    // (")" or "*"), so that it begins a list of its own; a list that does
    // not begin at 1 follows a blank line.
    void ListItem(std::string &out, const ParagraphKind &kind, const MarkedText &text) {
        steps_.clear();
        lists_.Item(kind, steps_);
        for (const ListStep &step : steps_) {
            const size_t at = step.level - 1;
            if (levels_.size() <= at) levels_.resize(at + 1);
            Level &level = levels_[at];
            switch (step.kind) {
                case ListStep::kCloseItem:
                    break;
                case ListStep::kCloseList:
                    level.closed = true;
                    break;
                case ListStep::kOpenList:
                    // Only a list starting at 1 may interrupt the text of
                    // the item before.
                    if (listDepth_ > 0 && step.ordered && step.start > 1) out += '\n';
                    level.other = level.closed ? !level.other : false;
                    level.closed = false;
                    level.next = step.start != 0 ? step.start : 1;
                    if (at + 1 < levels_.size()) levels_[at + 1] = Level{};
                    break;
                case ListStep::kOpenItem: {
                    std::string marker;
                    if (step.ordered) {
                        const uint32_t number =
                            step.last && step.start != 0 ? step.start : level.next;
                        level.next = number + 1;
                        marker = std::to_string(number);
                        marker += level.other ? ')' : '.';
                    } else {
                        marker.assign(1, level.other ? '*' : '-');
                    }
                    const size_t indent = at == 0 ? 0 : levels_[at - 1].content;
                    level.content = indent + marker.size() + 1;
                    if (!step.last) {
                        out += '\n';
                        out.append(indent, ' ');
                        out += marker;
                        out += '\n';
                        break;
                    }
                    out.append(indent, ' ');
                    out += marker;
                    out += ' ';
                    AppendMarked(out, text);
                    out += '\n';
                    break;
                }
            }
        }
        listDepth_ = static_cast<uint32_t>(lists_.Depth());
    }

    // What ends a list keeps its first level's delimiter, for a list that
    // follows with nothing written between (empty paragraphs write none).
    void EndList(std::string &out) {
        steps_.clear();
        lists_.End(steps_);
        if (listDepth_ == 0) return;
        levels_.resize(1);
        levels_[0].closed = true;
        out += '\n';
        listDepth_ = 0;
    }

    void AddToCell(const MarkedText &text) {
        if (rows_.empty() || rows_.back().empty() || IsEmpty(text)) return;
        std::string &cell = rows_.back().back();
        if (!cell.empty()) cell += ' ';
        AppendMarked(cell, text);
    }

    void WriteTable(std::string &out) {
        size_t columns = 0;
        for (const auto &row : rows_) columns = std::max(columns, row.size());
        if (columns == 0) return;
        auto line = [&](const std::vector<std::string> &cells) {
            out += '|';
            for (size_t c = 0; c < columns; ++c) {
                out += ' ';
                if (c < cells.size()) out += cells[c];
                out += " |";
            }
            out += '\n';
        };
        line(rows_.front());
        out += '|';
        for (size_t c = 0; c < columns; ++c) out += " --- |";
        out += '\n';
        for (size_t r = 1; r < rows_.size(); ++r) line(rows_[r]);
        out += '\n';
        rows_.clear();
    }

    // What each open level's list has written: its next number, the width
    // its items' content is indented to, whether it uses the other
    // delimiter, and whether a list of the level closed in this run.
    struct Level {
        uint32_t next = 1;
        size_t content = 0;
        bool other = false;
        bool closed = false;
    };
    uint32_t listDepth_ = 0;
    ListNesting lists_;
    std::vector<ListStep> steps_;
    std::vector<Level> levels_;
    int tableDepth_ = 0;
    std::vector<std::vector<std::string>> rows_;  // of the table being read: its cells' text
    uint32_t spanned_ = 0;                        // empty cells owed to the last cell's columns
};

class MarkdownRenderer final : public StructuredRenderer {
public:
    MarkdownRenderer(const RendererSettings &settings, RenderSink &output,
                     std::unique_ptr<MarkdownMarkup> markup)
        : StructuredRenderer(settings, output, *markup), markup_(std::move(markup)) {}

private:
    std::unique_ptr<MarkdownMarkup> markup_;
};

}  // namespace

std::unique_ptr<DocumentRenderer> MakeMarkdownRenderer(const RendererSettings &settings,
                                                       RenderSink &output) {
    return std::make_unique<MarkdownRenderer>(settings, output, std::make_unique<MarkdownMarkup>());
}

}  // namespace sdwhost
