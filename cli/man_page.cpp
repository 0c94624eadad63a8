// SPDX-License-Identifier: MIT
// The manual page: the manual's text in man(7) form.
#include <sstream>
#include <string>

#include "cli/manual.h"

namespace sdwcat {

namespace {

// Text as roff reads it: backslashes escaped, a line that would begin with
// a control character made plain.
std::string Escaped(const std::string &text, bool code) {
    std::string out;
    for (char c : text) {
        // One pass over the input, so the backslashes put in here are not escaped again. With code
        // set, a hyphen becomes \-, which roff prints as the minus sign typed in commands; in
        // running text it stays a plain hyphen.
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && code)
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string LineStart(std::string line) {
    // Run this after Escaped: the \& put in front prints nothing and must not have its backslash
    // escaped. An empty line stays empty.
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line.insert(0, "\\&");
    return line;
}

// Running text with its `code` spans in bold.
std::string Inline(const std::string &text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find('`', at);
        // The npos test keeps open + 1 from wrapping round to 0. A backquote without a partner is
        // no span: the rest, backquote included, goes out as running text.
        size_t close = open == std::string::npos ? std::string::npos : text.find('`', open + 1);
        if (close == std::string::npos) {
            out += Escaped(text.substr(at), false);
            break;
        }
        out += Escaped(text.substr(at, open - at), false);
        // For "See `-q` now", open is 4 and close 7, which gives See \fB\-q\fR now.
        out += "\\fB" + Escaped(text.substr(open + 1, close - open - 1), true) + "\\fR";
        at = close + 1;
    }
    // Guards the first character only, so the text must hold no newline; OneLine sees to that for
    // option summaries.
    return LineStart(out);
}

bool IsVerbatim(const std::string &paragraph) { return paragraph.rfind("    ", 0) == 0; }

// "* TERM: text": the term and the text, or false.
bool SplitEntry(const std::string &paragraph, std::string &term, std::string &text) {
    if (paragraph.rfind("* ", 0) != 0) return false;
    // The first ": " ends the term. It cannot lie before index 2, where "* " stands, so colon - 2
    // does not wrap. "* `json`: One" has it at 8: term `json`, text One.
    size_t colon = paragraph.find(": ");
    if (colon == std::string::npos) return false;
    term = paragraph.substr(2, colon - 2);
    text = paragraph.substr(colon + 2);
    return true;
}

void Verbatim(std::ostringstream &page, const std::string &paragraph) {
    page << ".PP\n.nf\n.RS 4\n";
    std::istringstream lines(paragraph);
    // Every line loses its own four columns and is guarded on its own, as each begins a roff line.
    // The min keeps substr from throwing on a line shorter than four.
    for (std::string line; std::getline(lines, line);)
        page << LineStart(Escaped(line.substr(std::min<size_t>(4, line.size())), true)) << "\n";
    page << ".RE\n.fi\n";
}

// A paragraph of a section (start: it opens the section, no space above)
// or, indented, of an option's description.
void Paragraph(std::ostringstream &page, const std::string &paragraph, bool indented) {
    std::string term, text;
    if (IsVerbatim(paragraph)) {
        Verbatim(page, paragraph);
    } else if (SplitEntry(paragraph, term, text)) {
        // .TP takes the next line as its tag, so the term must stay on one line. The .RS and .RE
        // pair sets the entry in below the option it belongs to.
        page << (indented ? ".RS\n" : "") << ".TP\n"
             << Inline(term) << "\n"
             << Inline(text) << "\n"
             << (indented ? ".RE\n" : "");
    } else {
        page << (indented ? ".IP\n" : ".PP\n") << Inline(paragraph) << "\n";
    }
}

void Section(std::ostringstream &page, const ManualSection &section) {
    page << ".SH " << section.title << "\n";
    for (const std::string &paragraph : section.paragraphs) Paragraph(page, paragraph, false);
}

// "--jobs N" as bold names and an italic argument; "-q, --quiet" as two names.
std::string OptionNames(const std::string &names) {
    std::string out;
    std::istringstream words(names);
    for (std::string word; words >> word;) {
        if (!out.empty()) out += " ";
        // The comma comes off before the font is chosen and goes back after \fR, so it stays in
        // roman: "-q, --quiet" gives \fB\-q\fR, \fB\-\-quiet\fR.
        bool comma = !word.empty() && word.back() == ',';
        if (comma) word.pop_back();
        out += (word[0] == '-' ? "\\fB" : "\\fI") + Escaped(word, true) + "\\fR";
        if (comma) out += ",";
    }
    return out;
}

std::string OneLine(std::string text) {
    for (char &c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

std::string ManualPage(const Manual &manual, const std::string &version) {
    std::ostringstream page;
    std::string upper;
    for (char c : manual.name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    page << ".TH " << upper << " 1 \"\" \"sdwfilter " << version << "\" \"User Commands\"\n";
    page << ".SH NAME\n" << manual.name << " \\- " << Escaped(manual.purpose, false) << "\n";
    page << ".SH SYNOPSIS\n";
    for (size_t i = 0; i < manual.synopsis.size(); ++i)
        page << (i ? ".br\n" : "") << Escaped(manual.synopsis[i], true) << "\n";
    for (const ManualSection &section : manual.before) Section(page, section);
    page << ".SH OPTIONS\n";
    for (const ManualOption &option : manual.options) {
        // The full stop is added here, so summaries are written without one.
        page << ".TP\n"
             << OptionNames(option.names) << "\n"
             << Inline(OneLine(option.summary)) << (option.summary.empty() ? "" : ".") << "\n";
        for (const std::string &paragraph : option.details) Paragraph(page, paragraph, true);
    }
    for (const ManualSection &section : manual.after) Section(page, section);
    page << ".SH SEE ALSO\nThe sdwfilter README, and the headers sdwfilter.h and sdwhost.h.\n";
    return page.str();
}

}  // namespace sdwcat
