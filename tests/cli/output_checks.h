// SPDX-License-Identifier: MIT
// What the tests of sdwcat's structured outputs share: the count of a piece
// in an output, the html_structure.py checks of the HTML and Markdown
// written, and a fixture that skips when there is no corpus.
#ifndef SDWCAT_TESTS_OUTPUT_CHECKS_H
#define SDWCAT_TESTS_OUTPUT_CHECKS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace sdwcattest {

// How many times `piece` stands in `text` (overlapping ones counted).
size_t Count(const std::string &text, const std::string &piece);

// Runs html_structure.py with the arguments ("valid FILE", "same HTML
// MARKDOWN", "count FILE"): its exit status (-1 when it did not exit) and
// what it printed on either output.
std::pair<int, std::string> HtmlCheck(const std::vector<std::string> &arguments);

// A test over the corpus files, skipped when there is no corpus.
class CorpusFixture : public ::testing::Test {
protected:
    void SetUp() override;
    std::vector<std::string> files_;
};

}  // namespace sdwcattest

#endif
