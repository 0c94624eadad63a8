// SPDX-License-Identifier: MIT
#include "cli/summary.h"

#include <cstdio>
#include <utility>

namespace sdwcat {

void Tally::Count(const DocumentRecord &record) {
    bytes += record.size.value_or(0);
    switch (record.status) {
        case DocumentStatus::PassedOver:
            ++passedOver;
            return;
        case DocumentStatus::Unreadable:
            ++unreadable;
            return;
        case DocumentStatus::Failed:
            ++failed;
            break;
        case DocumentStatus::ReadInPart:
            ++readInPart;
            break;
        case DocumentStatus::ConvertedWithWarnings:
            ++withWarnings;
            break;
        case DocumentStatus::Converted:
            break;
    }
    ++documents;
    characters += record.characters;
}

// The counts beyond failed and passed over are given when not zero.
std::string SummaryLine(const Tally &tally, double seconds) {
    auto count = [](uint64_t n) { return std::to_string(n); };
    std::string line = "sdwcat: " + count(tally.documents) +
                       (tally.documents == 1 ? " document, " : " documents, ") +
                       count(tally.failed) + " failed, " + count(tally.passedOver) + " passed over";
    for (auto [n, what] :
         {std::pair{tally.unreadable, " unreadable"}, std::pair{tally.readInPart, " read in part"},
          std::pair{tally.withWarnings, " with warnings"}})
        if (n) line += ", " + count(n) + what;
    char time[64];
    std::snprintf(time, sizeof time, ", %llu characters, %.2f s",
                  static_cast<unsigned long long>(tally.characters), seconds);
    return line + time;
}

}  // namespace sdwcat
