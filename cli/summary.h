// The counts of a run and the summary line printed at its end.
#ifndef SDWCAT_SUMMARY_H
#define SDWCAT_SUMMARY_H

#include <cstdint>
#include <string>

namespace sdwcat {

struct Tally {
    uint64_t documents = 0;   // converted or failed
    uint64_t failed = 0;
    uint64_t passedOver = 0;  // files of a directory that are not Writer documents
    uint64_t characters = 0;
};

// "sdwcat: 12 documents, 1 failed, 3 passed over, 40213 characters, 0.41 s"
std::string SummaryLine(const Tally &tally, double seconds);

}  // namespace sdwcat

#endif
