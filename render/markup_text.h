// SPDX-License-Identifier: MIT
// The text of the HTML and Markdown formats, escaped as each writes it, in
// one scan that copies too: the stretches that need nothing (printable ASCII
// outside the format's special characters, tab, in HTML line feed, the
// two-byte UTF-8 sequences HTML allows) are found sixteen bytes at a time
// and appended in one copy each; only the characters between them are
// looked at one by one.
//
// Both formats write the characters HTML does not allow in text (controls
// other than tab and line feed, DEL and the C1 controls, surrogates,
// noncharacters) and bytes that begin no UTF-8 sequence as U+FFFD.
#ifndef SDWHOST_RENDER_MARKUP_TEXT_H
#define SDWHOST_RENDER_MARKUP_TEXT_H

#include <string>
#include <string_view>

namespace sdwhost {

// Appends text to out with every character HTML gives a meaning escaped
// (& < > " ' as references), tab and line feed as they are.
void AppendHtmlEscaped(std::string &out, std::string_view text);

// Appends text to out with every ASCII punctuation character escaped with a
// backslash, line feed as a space, tab as it is.
void AppendMarkdownEscaped(std::string &out, std::string_view text);

}  // namespace sdwhost

#endif
