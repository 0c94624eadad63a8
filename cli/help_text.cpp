// SPDX-License-Identifier: MIT
// sdwcat --help, from the manual's text.
#include <sstream>
#include <string>
#include <vector>

#include "cli/manual.h"
#include "cli/options.h"

namespace sdwcat {

namespace {

constexpr size_t kDescriptionColumn = 26;
constexpr size_t kLineWidth = 78;

// One option's entry: its name, then its description filled into the
// description column; each paragraph starts a line of its own.
std::string OptionEntry(const std::string &option, const std::vector<std::string> &paragraphs) {
    std::string entry = "  " + option;
    size_t lineStart = 0;
    bool firstWord = true;
    for (const std::string &paragraph : paragraphs) {
        std::istringstream words(paragraph);
        std::string word;
        bool paragraphStart = true;
        while (words >> word) {
            size_t column = entry.size() - lineStart;
            bool fits = column + 1 + word.size() <= kLineWidth;
            if (firstWord) {
                entry.append(kDescriptionColumn > column ? kDescriptionColumn - column : 1, ' ');
            } else if (paragraphStart || !fits) {
                entry += "\n";
                lineStart = entry.size();
                entry.append(kDescriptionColumn, ' ');
            } else {
                entry += " ";
            }
            entry += word;
            firstWord = paragraphStart = false;
        }
    }
    return entry + "\n";
}

// A paragraph filled to the line width.
std::string Filled(const std::string &paragraph) {
    std::istringstream words(paragraph);
    std::string text, word;
    size_t lineStart = 0;
    while (words >> word) {
        const bool lineEmpty = text.size() == lineStart;
        if (!lineEmpty && text.size() - lineStart + 1 + word.size() > kLineWidth) {
            text += "\n";
            lineStart = text.size();
        } else if (!lineEmpty) {
            text += " ";
        }
        text += word;
    }
    return text + "\n";
}

// The summary's lines ("a;\nb") each start a line of their own.
std::vector<std::string> SummaryParagraphs(const std::string &summary) {
    std::vector<std::string> paragraphs;
    std::istringstream lines(summary);
    for (std::string line; std::getline(lines, line);) paragraphs.push_back(line);
    return paragraphs;
}

}  // namespace

std::string HelpText() {
    const Manual &manual = TheManual();
    std::string text = manual.helpUsage + "\n\n";
    for (const std::string &paragraph : manual.helpIntroduction) text += Filled(paragraph) + "\n";
    for (const ManualOption &option : manual.options)
        text += OptionEntry(option.names, SummaryParagraphs(option.summary));
    // Appended piece by piece: GCC 12 warns (-Wrestrict, falsely) on a
    // literal put before a temporary string.
    for (const std::string &paragraph : manual.helpClosing) {
        text += '\n';
        text += Filled(paragraph);
    }
    return text;
}

}  // namespace sdwcat
