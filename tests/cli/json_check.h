// SPDX-License-Identifier: MIT
// A strict check of JSON text (RFC 8259), for tests that must know a
// document's output parses whatever happened to the document.
#ifndef SDWCAT_TESTS_JSON_CHECK_H
#define SDWCAT_TESTS_JSON_CHECK_H

#include <string_view>

namespace sdwcattest {

// True when text is exactly one JSON value, with white space around it.
bool IsOneJsonValue(std::string_view text);

}  // namespace sdwcattest

#endif
