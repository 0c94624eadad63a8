// SPDX-License-Identifier: MIT
// The counts of a run and the summary line printed at its end. The counts
// are those of the manifest's statuses: every input is counted once.
#ifndef SDWCAT_SUMMARY_H
#define SDWCAT_SUMMARY_H

#include <cstdint>
#include <string>

#include "sdwhost.h"

namespace sdwcat {

struct Tally {
    uint64_t documents = 0;  // converted (with warnings or in part) or failed
    uint64_t failed = 0;
    uint64_t passedOver = 0;  // not Writer documents found in a directory, or output there
    uint64_t unreadable = 0;  // files or folders that could not be read
    uint64_t readInPart = 0;
    uint64_t withWarnings = 0;  // converted with warnings
    uint64_t characters = 0;
    uint64_t bytes = 0;  // of the inputs, as found

    void Count(const sdwhost_batch_result &result);
};

// "sdwcat: 12 documents, 1 failed, 3 passed over, 2 with warnings, 40213
// characters, 0.41 s"; unreadable, read in part and with warnings are
// given when not zero.
std::string SummaryLine(const Tally &tally, double seconds);

}  // namespace sdwcat

#endif
