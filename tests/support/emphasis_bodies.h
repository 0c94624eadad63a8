// SPDX-License-Identifier: MIT
// Body streams whose paragraphs are set in bold and italic by their own
// attributes: the weight (0x100E) and posture (0x100A) of a paragraph's
// group 'S' and of stretches of its characters.
#ifndef SDWFILTER_TESTS_EMPHASIS_BODIES_H
#define SDWFILTER_TESTS_EMPHASIS_BODIES_H

#include "tests/support/memory_stream.h"

namespace sdwtest {

// A name pool ("Standard"), then in a content record: "Bold all" in bold;
// "one two three" with "two" bold and "three" italic; "Not bold", bold but
// for "Not", italic but for its fifth character; "a", a soft hyphen, "b",
// a dropped byte 255, "cd" with "bcd" bold; "unknown", of values not known;
// "short", italic from its third character by a stretch claiming more, and
// an empty bold stretch.
Bytes EmphasisBody();

}  // namespace sdwtest

#endif
