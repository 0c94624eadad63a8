// SPDX-License-Identifier: MIT
// Documents whose paragraphs are list items: a Writer 3.x body whose text
// records hold their rules 'R', and a Writer 5 body whose paragraphs name
// rules of a "SwNumRules" stream and hold their numbers '3'.
#ifndef SDWFILTER_TESTS_LIST_BODIES_H
#define SDWFILTER_TESTS_LIST_BODIES_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"

namespace sdwtest {

// A level's format 'n', as StarOffice writes it.
struct LevelFormat {
    uint8_t level;
    uint8_t type;  // 0 "A", 1 "a", 2 "I", 3 "i", 4 "1", 6 a bullet
    uint16_t start;
    std::string prefix;
    std::string suffix;
    uint8_t bullet = 0x95;
    uint8_t upper = 1;
};

// Appends a rule record 'R': for Writer 3.x and 4.0 a byte and the levels,
// for Writer 5 (nameIndex set) a short block naming the rule.
void AppendRule(RecordBuilder &b, const std::vector<LevelFormat> &levels, int nameIndex = -1);

// Writer 3.x: "Intro"; a list of a rule (I from 3 with "."; "(a)" below):
// "One" (III.), "Two" (IV.), "Sub" ((a)), "Sub2" ((b)), "Three" (V.), a
// paragraph of the list that shows no number, "Four" (VI.), "Deep" (level
// 4, a level the rule does not store); "Plain"; then "Dot" of a bulleted
// rule; then "Letter" of a rule of "A" whose prefix is too long to keep
// ("A" given, no label) and "Roman" of "i" from 3999 ("mmmcmxcix").
Bytes Writer3ListBody();

// Writer 5: the body ("First" of "Num" number 1, "Second" number 2 at
// level 2, "Quiet" number 3 showing none, "Dot" of "Bul", "Nameless" of a
// rule the stream lacks, "Other" of "Num" number 7) and its "SwNumRules"
// stream ("Num": "1" with ")" at levels 1 and 2; "Bul": a bullet).
Bytes Writer5ListBody();

// Writer 4.0, list items and emphasis in text frames: a frame table whose
// frame holds "Frame <heading>" (Heading 1), "Frame item" (a bulleted
// rule's) and "one bold word" ("bold" in bold); then the body: "Body item"
// (a rule of "1."), "Second" (2.) holding a frame of "Inner item" (a
// bulleted rule's), "Third" (3.) and "After".
Bytes FrameListBody();
Bytes Writer5NumberingRules();

}  // namespace sdwtest

#endif
