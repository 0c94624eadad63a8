// SPDX-License-Identifier: MIT
// What extended delivery keeps of a document's numbering rules, so that
// each list item's kind and label can be told (see body/numbering_rules
// and body/list_items): the named rules of the "SwNumRules" stream (Writer
// 5), and the rule a Writer 3.x or 4.0 document's text gave last, with the
// numbers its items have reached.
#ifndef SDWFILTER_FRAME_LIST_RULES_H
#define SDWFILTER_FRAME_LIST_RULES_H

#include <cstdint>

namespace sdw {

constexpr int kListLevels = 10;
// Prefix and suffix bytes kept; a longer one gives its level no label.
constexpr int kListAffixMax = 15;
// Bytes of a rule's name kept; a rule of a longer name is not kept.
constexpr int kRuleNameMax = 47;
// Rules of the "SwNumRules" stream kept; documents StarOffice wrote hold
// a dozen or two.
constexpr int kMaxNamedRules = 128;

// One level of a rule.
struct ListFormat {
    uint8_t known;   // the rule stores this level
    uint8_t type;    // the number's kind as stored: 0 "A", 1 "a", 2 "I", 3 "i", 4 "1", 6 a bullet
    uint8_t bullet;  // a bullet's character, as stored
    uint8_t upper;   // how many levels the label shows, as stored (0 or 1: its own only)
    uint16_t start;  // the first item's number
    uint8_t prefixLength;  // 0xFF: longer than kept
    uint8_t suffixLength;  // 0xFF: longer than kept
    uint8_t prefix[kListAffixMax];
    uint8_t suffix[kListAffixMax];
};

struct ListRule {
    ListFormat levels[kListLevels];
};

struct NamedRule {
    uint8_t nameLength;
    uint8_t name[kRuleNameMax];
    ListRule rule;
};

// Writer 3.x and 4.0: the rule the text gave last (a text record holding a
// rule begins a list of it) and the numbers its items reached per level;
// counted[l] is set once level l had an item since the last item of a
// level above it.
struct ListCounting {
    uint8_t hasRule;
    uint8_t counted[kListLevels];
    uint16_t numbers[kListLevels];
    ListRule rule;
};

struct ListRules {
    uint16_t count;  // entries of named used
    NamedRule named[kMaxNamedRules];
    ListCounting counting;
};

}  // namespace sdw

#endif
