// SPDX-License-Identifier: MIT
#include "cli/summary.h"

#include <cstdio>
#include <utility>

namespace sdwcat {

// Sorts each result into the tally by its outcome, then words the tally as one line. Inputs passed
// over or unreadable return early, adding their bytes but no document or characters. The other
// outcomes reach the end, so a failed input counts under both failed and documents, and a plain
// conversion under documents alone.
void Tally::Count(const sdwhost_batch_result &result) {
    bytes += result.has_file_size ? result.file_size : 0;
    switch (result.outcome) {
        case SDWHOST_OUTCOME_PASSED_OVER:
            ++passedOver;
            return;
        case SDWHOST_OUTCOME_UNREADABLE:
            ++unreadable;
            return;
        case SDWHOST_OUTCOME_FAILED:
            ++failed;
            break;
        case SDWHOST_OUTCOME_READ_IN_PART:
            ++readInPart;
            break;
        case SDWHOST_OUTCOME_CONVERTED_WITH_WARNINGS:
            ++withWarnings;
            break;
        case SDWHOST_OUTCOME_CONVERTED:
            break;
    }
    ++documents;
    characters += result.characters;
}

// The counts beyond failed and passed over are given when not zero.
std::string SummaryLine(const Tally &tally, double seconds) {
    auto count = [](uint64_t n) { return std::to_string(n); };
    std::string line = "sdwcat: " + count(tally.documents) +
                       (tally.documents == 1 ? " document, " : " documents, ") +
                       count(tally.failed) + " failed, " + count(tally.passedOver) + " passed over";
    // With 2 read in part and no others, only ", 2 read in part" is added.
    for (auto [n, what] :
         {std::pair{tally.unreadable, " unreadable"}, std::pair{tally.readInPart, " read in part"},
          std::pair{tally.withWarnings, " with warnings"}})
        if (n) line += ", " + count(n) + what;
    char time[64];
    // The cast makes the argument match %llu on platforms where uint64_t is unsigned long.
    std::snprintf(time, sizeof time, ", %llu characters, %.2f s",
                  static_cast<unsigned long long>(tally.characters), seconds);
    return line + time;
}

}  // namespace sdwcat
