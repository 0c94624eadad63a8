// SPDX-License-Identifier: MIT
// sdwcat's manual: the one source of the --help text and of the manual page
// (sdwcat.1, written at build time by make_man_page), so the two cannot
// drift apart. A new option is one entry of the options' table in
// manual.cpp: --help shows its summary, the manual page its summary and its
// details.
//
// Paragraphs are plain ASCII text; `text in backquotes` is a command, an
// option or a value (bold in the manual page). A paragraph whose lines all
// begin with four spaces is shown as it stands (examples); one that begins
// with "* TERM: " is a tagged entry of a list.
#ifndef SDWCAT_MANUAL_H
#define SDWCAT_MANUAL_H

#include <string>
#include <vector>

namespace sdwcat {

struct ManualOption {
    std::string names;                 // as written: "--jobs N", "-q, --quiet"
    std::string summary;               // --help's description
    std::vector<std::string> details;  // the manual page's paragraphs after the summary
};

struct ManualSection {
    std::string title;  // "DESCRIPTION", "EXIT STATUS", ...
    std::vector<std::string> paragraphs;
};

struct Manual {
    std::string name;                           // "sdwcat"
    std::string purpose;                        // the NAME line's description
    std::vector<std::string> synopsis;          // the forms of the command line
    std::string helpUsage;                      // --help's first lines
    std::vector<std::string> helpIntroduction;  // --help's paragraphs before the options
    std::vector<ManualOption> options;
    std::vector<std::string> helpClosing;  // --help's paragraphs after the options
    std::vector<ManualSection> before;     // the manual page's sections before OPTIONS
    std::vector<ManualSection> after;      // and after it
};

const Manual &TheManual();

// The manual page in man(7) format.
std::string ManualPage(const Manual &manual, const std::string &version);

}  // namespace sdwcat

#endif
