// SPDX-License-Identifier: MIT
// Output file names of --output-dir stay inside the directory and never
// collide.
#include <gtest/gtest.h>

#include "cli/output_names.h"

namespace {

TEST(OutputNamesTest, StemIsTheBaseNameMadeSafe) {
    // "dir/...sdw" loses its directory and its last extension, which leaves "..", a name for the
    // parent directory, so "document" stands in for it.
    struct Case {
        const char *input;
        const char *stem;
    } cases[] = {
        {"letter.sdw", "letter"},
        {"/archive/1998/letter.sdw", "letter"},
        {"template.vor", "template"},
        {"no-extension", "no-extension"},
        {"-", "stdin"},
        {"..", "document"},
        {"dir/...sdw", "document"},
        {".hidden.sdw", "_hidden"},
        {"back\\slash.sdw", "back_slash"},
        {"new\nline.sdw", "new_line"},
        {"Br\xC3\xBC"
         "cke.sdw",
         "Br\xC3\xBC"
         "cke"},
    };
    for (const Case &c : cases) EXPECT_EQ(sdwcat::SafeStem(c.input), c.stem) << c.input;
}

TEST(OutputNamesTest, SameBaseNameGetsACounter) {
    // One namer serves all the calls, and their order matters: a counter depends on the names
    // handed out before.
    sdwcat::OutputNamer names;
    EXPECT_EQ(names.Assign("a/letter.sdw", ".txt"), "letter.txt");
    EXPECT_EQ(names.Assign("b/letter.sdw", ".txt"), "letter-2.txt");
    EXPECT_EQ(names.Assign("c/letter.vor", ".txt"), "letter-3.txt");
    // The second call already gave out letter-2.txt, so this input, though the first with the stem
    // letter-2, needs a counter too.
    EXPECT_EQ(names.Assign("letter-2.sdw", ".txt"), "letter-2-2.txt");
    EXPECT_EQ(names.Assign("other.sdw", ".txt"), "other.txt");
}

}  // namespace
