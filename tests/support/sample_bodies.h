// Body streams made of the builders for tools that write sample documents
// (the fuzzers' seeds, the Windows test host's documents).
#ifndef SDWFILTER_TESTS_SAMPLE_BODIES_H
#define SDWFILTER_TESTS_SAMPLE_BODIES_H

#include <string_view>

#include "tests/support/memory_stream.h"

namespace sdwtest {

// Every record kind the walker knows, nested, with a repeat record, a
// statistics record and an end record. `lead` gives the header's leading
// bytes (kWriter5Lead, ...); empty: bytes that name no layout family.
Bytes EveryRecordKindBody(std::string_view lead = {});

}  // namespace sdwtest

#endif
