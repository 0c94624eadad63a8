// SPDX-License-Identifier: MIT
// sdwcat writes a document as it converts it: its output must not depend on
// whether it goes straight out (one document at a time) or through a spool
// that moves to a temporary file past 1 MiB, nor on the span and page-style
// text that moves to a temporary file past 16 KiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/writer_document.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/record_builder.h"

namespace {

using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;

constexpr int kParagraphs = 1500;

std::string Paragraph(int i) { return "para " + std::to_string(i) + " " + std::string(1000, 'x'); }

// About 1.5 MB of body text, all of it inside an object span that opens
// before the first paragraph and is never closed.
sdwfixture::Bytes LargeDocument() {
    sdwtest::RecordBuilder body;
    body.StreamHeader();
    body.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0).End();
    for (int i = 0; i < kParagraphs; ++i) body.Text(Paragraph(i));
    body.EndRecord();
    std::vector<sdwfixture::NamedStream> streams = sdwfixture::Streams(sdwfixture::SampleLetter());
    for (sdwfixture::NamedStream &stream : streams)
        if (stream.name == "StarWriterDocument") stream.bytes = body.Build();
    return sdwfixture::BuildOle2(streams);
}

std::string Header(int i) { return "head " + std::to_string(i) + " " + std::string(500, 'h'); }

// A short body and about 2 MB of page styles: paragraphs outside any span,
// then a header object holding as many again.
sdwfixture::Bytes LargePageStyles() {
    sdwtest::RecordBuilder styles;
    styles.StreamHeader();
    for (int i = 0; i < kParagraphs; ++i) styles.Text(Paragraph(i));
    styles.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0);
    for (int i = 0; i < kParagraphs; ++i) styles.Text(Header(i));
    styles.End();
    styles.EndRecord();
    std::vector<sdwfixture::NamedStream> streams = sdwfixture::Streams(sdwfixture::SampleLetter());
    for (sdwfixture::NamedStream &stream : streams)
        if (stream.name == "SwPageStyleSheets") stream.bytes = styles.Build();
    return sdwfixture::BuildOle2(streams);
}

size_t Count(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(Streaming, DirectAndSpooledOutputAreTheSame) {
    ScratchDir dir;
    std::string a = dir.Write("a.sdw", LargeDocument()).string();
    std::string b = dir.Write("b.sdw", LargeDocument()).string();
    for (const char *format : {"text", "json", "jsonl"}) {
        SCOPED_TRACE(format);
        ToolRun direct = RunSdwcat({"--format", format, "--jobs", "1", a, b});
        ToolRun spooled = RunSdwcat({"--format", format, "--jobs", "2", a, b});
        ASSERT_EQ(direct.status, 0) << direct.err;
        EXPECT_EQ(spooled.out, direct.out);
        // Each paragraph once per document in the body, and in JSON once
        // more in the span.
        const size_t perDocument = std::string(format) == "text" ? 1 : 2;
        EXPECT_EQ(Count(direct.out, Paragraph(0)), 2 * perDocument);
        EXPECT_EQ(Count(direct.out, Paragraph(kParagraphs - 1)), 2 * perDocument);
    }
}

TEST(Streaming, SpanTextComesBackInOrder) {
    ScratchDir dir;
    std::string path = dir.Write("a.sdw", LargeDocument()).string();
    ToolRun run = RunSdwcat({"--format", "jsonl", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t spans = run.out.find("\"spans\":");
    ASSERT_NE(spans, std::string::npos);
    size_t at = spans;
    for (int i = 0; i < kParagraphs; ++i) {
        at = run.out.find("\"" + Paragraph(i) + "\"", at);
        ASSERT_NE(at, std::string::npos) << "span paragraph " << i;
    }
}

// Page styles are read before the body and written after it, in the order
// they came, whatever their size.
TEST(Streaming, LargePageStylesComeAfterTheBodyInOrder) {
    ScratchDir dir;
    std::string path = dir.Write("a.sdw", LargePageStyles()).string();
    ToolRun text = RunSdwcat({path});
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> lines = sdwcattest::Lines(text.out);
    std::vector<std::string> body = sdwcattest::Lines(RunSdwcat({"--no-page-styles", path}).out);
    ASSERT_GE(lines.size(), body.size() + 2 * kParagraphs + 2);
    EXPECT_TRUE(std::equal(body.begin(), body.end(), lines.begin()));
    size_t at = body.size();
    EXPECT_EQ(lines[at++], "");
    for (int i = 0; i < kParagraphs; ++i) ASSERT_EQ(lines[at++], Paragraph(i)) << i;
    EXPECT_EQ(lines[at++], "");
    for (int i = 0; i < kParagraphs; ++i) ASSERT_EQ(lines[at++], Header(i)) << i;
    EXPECT_EQ(at, lines.size());

    ToolRun json = RunSdwcat({"--format", "jsonl", path});
    ASSERT_EQ(json.status, 0) << json.err;
    const size_t loose = json.out.find("\"pageStyleParagraphs\":[\"" + Paragraph(0) + "\"");
    const size_t spans = json.out.find("\"spans\":");
    ASSERT_NE(loose, std::string::npos);
    ASSERT_NE(spans, std::string::npos);
    size_t from = loose;
    for (int i = 0; i < kParagraphs; ++i) {
        from = json.out.find("\"" + Paragraph(i) + "\"", from);
        ASSERT_LT(from, spans) << "page-style paragraph " << i;
    }
    from = spans;
    for (int i = 0; i < kParagraphs; ++i) {
        from = json.out.find("\"" + Header(i) + "\"", from);
        ASSERT_NE(from, std::string::npos) << "header paragraph " << i;
    }
    EXPECT_EQ(RunSdwcat({"--format", "jsonl", "--jobs", "2", path, path}).out, json.out + json.out);
}

// The indented JSON as the layout promises it: each line indented by two
// spaces per container open at its start (one less on a line that closes
// one), and, without its whitespace outside strings, the JSON line itself.
void ExpectIndentedLikeTheLine(const std::string &indented, const std::string &line) {
    std::string bare;
    size_t depth = 0;
    size_t lineNumber = 1;
    bool inString = false;
    bool lineStart = true;
    for (size_t at = 0; at < indented.size(); ++at) {
        const char c = indented[at];
        if (lineStart) {
            lineStart = false;
            size_t spaces = 0;
            while (at + spaces < indented.size() && indented[at + spaces] == ' ') ++spaces;
            const char first = at + spaces < indented.size() ? indented[at + spaces] : '\n';
            if (first != '\n') {
                const size_t expected = first == '}' || first == ']' ? depth - 1 : depth;
                ASSERT_EQ(spaces, 2 * expected) << "line " << lineNumber;
            }
            at += spaces;
            --at;
            continue;
        }
        if (inString) {
            bare += c;
            if (c == '\\') bare += indented[++at];
            if (c == '"') inString = false;
            continue;
        }
        if (c == '\n') {
            ++lineNumber;
            lineStart = true;
            continue;
        }
        if (c == ' ') continue;
        if (c == '"') inString = true;
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        bare += c;
    }
    EXPECT_EQ(depth, 0u);
    EXPECT_EQ(bare + "\n", line);
}

// The span and page-style text that went through the temporary file comes
// back with the separators and indentation of its arrays.
TEST(Streaming, SpilledTextIsLaidOutAsTheRest) {
    ScratchDir dir;
    std::string body = dir.Write("a.sdw", LargeDocument()).string();
    std::string styles = dir.Write("b.sdw", LargePageStyles()).string();
    for (const std::string &path : {body, styles}) {
        SCOPED_TRACE(path);
        ToolRun indented = RunSdwcat({"--format", "json", path});
        ToolRun line = RunSdwcat({"--format", "jsonl", path});
        ASSERT_EQ(indented.status, 0) << indented.err;
        ASSERT_EQ(line.status, 0) << line.err;
        ExpectIndentedLikeTheLine(indented.out, line.out);
    }
}

}  // namespace
