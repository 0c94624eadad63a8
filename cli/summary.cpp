#include "cli/summary.h"

#include <cstdio>

namespace sdwcat {

std::string SummaryLine(const Tally &tally, double seconds) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "sdwcat: %llu document%s, %llu failed, %llu passed over, %llu characters, %.2f s",
                  static_cast<unsigned long long>(tally.documents), tally.documents == 1 ? "" : "s",
                  static_cast<unsigned long long>(tally.failed),
                  static_cast<unsigned long long>(tally.passedOver),
                  static_cast<unsigned long long>(tally.characters), seconds);
    return line;
}

}  // namespace sdwcat
