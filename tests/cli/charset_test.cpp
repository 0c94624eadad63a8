// SPDX-License-Identifier: MIT
// --charset auto: the character set a document names in its body stream's
// header decides how its bytes decode; an unknown value falls back to
// windows-1252 with a warning, and --charset NAME still forces a set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/writer_document.h"
#include "host/document_charset.h"
#include "host/ole_document.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/record_builder.h"

namespace {

using sdwcattest::Contains;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;
using sdwfixture::Bytes;

// 0xE9 and 0xCA differ in every set a document can name.
const std::string kParagraph = "\xE9\xCA";

// The header as Writer writes it: "SW5HDR", a zero, the count 46 and 46
// bytes, the set at offset 44 of the stream.
Bytes BodyNaming(uint8_t charsetByte) {
    sdwtest::RecordBuilder body;
    body.StreamHeader(46, std::string_view("SW5HDR\0", 7));
    body.bytes[sdwhost::kCharsetByteOffset] = charsetByte;
    body.Text(kParagraph).EndRecord();
    return body.Build();
}

Bytes DocumentNaming(uint8_t charsetByte) {
    std::vector<sdwfixture::NamedStream> streams = sdwfixture::Streams(sdwfixture::SampleLetter());
    for (sdwfixture::NamedStream &stream : streams)
        if (stream.name == "StarWriterDocument") stream.bytes = BodyNaming(charsetByte);
    return sdwfixture::BuildOle2(streams);
}

TEST(CharsetAuto, EachSetTheHeaderNamesDecodesItsBytes) {
    struct Case {
        uint8_t value;
        std::string text;  // UTF-8 of 0xE9 0xCA
    } cases[] = {
        {1, "\u00E9\u00CA"},   // windows-1252
        {2, "\u00C8\u00A0"},   // macintosh: 0xCA is a no-break space
        {3, "\u0398\u2569"},   // IBM437
        {4, "\u00DA\u2569"},   // IBM850
        {12, "\u00E9\u00CA"},  // ISO-8859-1
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        std::string path = dir.Write("doc.sdw", DocumentNaming(c.value)).string();
        ToolRun run = RunSdwcat({"--no-page-styles", path});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.text + "\n");
        EXPECT_FALSE(Contains(run.err, "warning")) << run.err;
    }
}

TEST(CharsetAuto, AnUnknownValueDecodesAsWindows1252WithAWarningNamingIt) {
    ScratchDir dir;
    std::string path = dir.Write("odd.sdw", DocumentNaming(7)).string();
    ToolRun run = RunSdwcat({"--no-page-styles", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\u00E9\u00CA\n");
    EXPECT_TRUE(Contains(run.err, "sdwcat: " + path +
                                      ": warning: unknown character set 7 in the document "
                                      "header; decoded as windows-1252\n"))
        << run.err;
    ToolRun json = RunSdwcat({"--format", "json", path});
    EXPECT_TRUE(Contains(json.out, "unknown character set 7")) << json.out;
}

TEST(CharsetAuto, AForcedSetOverridesTheHeader) {
    ScratchDir dir;
    std::string path = dir.Write("mac.sdw", DocumentNaming(2)).string();
    EXPECT_EQ(RunSdwcat({"--no-page-styles", "--charset", "windows-1252", path}).out,
              "\u00E9\u00CA\n");
    EXPECT_EQ(RunSdwcat({"--no-page-styles", "--charset=auto", path}).out, "\u00C8\u00A0\n");
}

TEST(CharsetAuto, AHeaderTooShortToNameASetReadsAsNone) {
    struct Case {
        const char *name;
        Bytes header;
        std::optional<uint8_t> value;
    } cases[] = {
        {"count of 46",
         [] {
             Bytes b(54, 0);
             b[7] = 46;
             b[44] = 2;
             return b;
         }(),
         2},
        {"count of 36 ends before offset 44",
         [] {
             Bytes b(54, 0);
             b[7] = 36;
             b[44] = 2;
             return b;
         }(),
         std::nullopt},
        {"count of 37 reaches it",
         [] {
             Bytes b(45, 0);
             b[7] = 37;
             b[44] = 12;
             return b;
         }(),
         12},
        {"stream of 44 bytes",
         [] {
             Bytes b(44, 0);
             b[7] = 46;
             return b;
         }(),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sdwhost::CharsetByteOf(c.header.data(), c.header.size()), c.value);
    }
}

// The corpus's one Macintosh document names set 2; every other names 1.
TEST(CharsetAuto, CorpusDocumentsNameTheirSets) {
    std::vector<std::string> files = sdwcattest::CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        sdwhost::OleDocument document = sdwhost::OleDocument::FromPath(file);
        const bool mac = file.find("so31-testText1.sdw") != std::string::npos;
        EXPECT_EQ(sdwhost::ReadCharsetByte(document.Root()), std::optional<uint8_t>(mac ? 2 : 1));
    }
    std::vector<std::string> arguments = {"--format", "jsonl"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    ToolRun run = RunSdwcat(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(Contains(run.err, "character set")) << run.err;
}

}  // namespace
