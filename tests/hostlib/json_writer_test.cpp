// SPDX-License-Identifier: MIT
// A paragraph known to be valid UTF-8 is quoted as any text is: escapes
// wherever they fall (the sixteen-byte steps, the last few bytes, a text
// shorter than sixteen), accented letters of two and three bytes as they are.
#include <gtest/gtest.h>

#include <string>

#include "render/json_writer.h"

namespace {

std::string Quoted(std::string_view text, bool utf8) {
    sdwhost::JsonWriter json(false);
    if (utf8)
        json.Utf8String(text);
    else
        json.String(text);
    return json.Take();
}

TEST(JsonWriterTest, AValidUtf8TextIsQuotedAsAnyText) {
    const std::string pieces[] = {"a",  "caf\u00E9", "\u263A", "\t",  "\"",
                                  "\\", "\n",        "\x7F",   "\x01"};
    for (size_t length : {0u, 1u, 5u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
        for (const std::string &piece : pieces) {
            for (size_t at = 0; at <= length; at += length > 20 ? 7 : 1) {
                SCOPED_TRACE(length);
                SCOPED_TRACE(at);
                std::string text(length, 'x');
                text.insert(at, piece);
                EXPECT_EQ(Quoted(text, true), Quoted(text, false));
            }
        }
    }
    EXPECT_EQ(Quoted("a\tb\"c\\d\u00E9", true), "\"a\\tb\\\"c\\\\d\u00E9\"");
}

}  // namespace
