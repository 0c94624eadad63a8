// sdwcat writes a document as it converts it: its output must not depend on
// whether it goes straight out (one document at a time) or through a spool
// that moves to a temporary file past 1 MiB, nor on the body span text that
// moves to a temporary file past 16 KiB.
#include <gtest/gtest.h>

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

size_t Count(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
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

}  // namespace
