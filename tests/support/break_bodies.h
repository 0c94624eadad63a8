// SPDX-License-Identifier: MIT
// Body streams whose paragraphs carry a page or column break before them in
// their own attributes: the break attribute (0x5006) of a paragraph's group
// 'S', in the layouts of Writer 3.x/4.0 and of Writer 5.
#ifndef SDWFILTER_TESTS_BREAK_BODIES_H
#define SDWFILTER_TESTS_BREAK_BODIES_H

#include "tests/support/memory_stream.h"

namespace sdwtest {

// A name pool ("Standard"), then in a content record: "First", no break;
// "Page", a page break (Writer 4 layout, two bytes); "Column", a column
// break (Writer 5 layout, one byte); "None", a break attribute of value 0;
// "After", of value 5 (not known); "Stretch", a break attribute outside the
// group, over its characters; "Bold page", bold and a page break; "Short",
// a break attribute without its value.
Bytes BreakBody();

}  // namespace sdwtest

#endif
