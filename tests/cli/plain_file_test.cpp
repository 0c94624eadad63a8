// SPDX-License-Identifier: MIT
// A plain compound file (see CompoundFileCheck::plain) is read from its
// bytes without libgsf: the filter gets the same streams, so every routine
// call, warning and text is the same as through libgsf, which reads the
// same file with one empty stream more (an empty stream leaves it to
// libgsf).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "host/conversion.h"
#include "host/ole_document.h"

namespace {

using sdwfixture::NamedStream;
using sdwfixture::WriterDocument;

WriterDocument LongDocument() {
    WriterDocument document;
    for (int i = 0; i < 400; ++i)  // a body in large sectors, past a few of them
        document.paragraphs.push_back("Paragraph " + std::to_string(i) + " caf\xE9 \x80 text");
    return document;
}

TEST(PlainFileTest, ReadsAsLibgsfReadsTheSameStreams) {
    struct Case {
        const char *what;
        WriterDocument document;
        const char *dropped;  // a stream left out, or null
    } cases[] = {
        {"a short document", WriterDocument{}, nullptr},
        {"a long body", LongDocument(), nullptr},
        {"no document information", WriterDocument{}, "SfxDocumentInfo"},
    };
    const sdwhost::Charset charset("windows-1252");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<NamedStream> streams;
        for (NamedStream &stream : sdwfixture::Streams(c.document))
            if (!c.dropped || stream.name != c.dropped) streams.push_back(std::move(stream));
        const sdwfixture::Bytes plain = sdwfixture::BuildOle2(streams);
        streams.push_back({"Empty", {}});
        const sdwfixture::Bytes throughLibgsf = sdwfixture::BuildOle2(streams);
        ASSERT_TRUE(sdwhost::OleDocument::FromBytes(plain).Plain());
        ASSERT_FALSE(sdwhost::OleDocument::FromBytes(throughLibgsf).Plain());

        sdwhost::ConversionSettings settings{&charset, false, true};
        const sdwhost::ConversionResult a = sdwhost::ConvertBytes(plain, settings);
        const sdwhost::ConversionResult b = sdwhost::ConvertBytes(throughLibgsf, settings);
        ASSERT_TRUE(a.Converted());
        ASSERT_TRUE(b.Converted());
        EXPECT_FALSE(a.trace.empty());
        EXPECT_EQ(a.trace, b.trace);
        EXPECT_EQ(a.model.paragraphs, b.model.paragraphs);
        EXPECT_EQ(a.warnings, b.warnings);
        EXPECT_EQ(a.readInPart, b.readInPart);
        EXPECT_EQ(a.model.paragraphs.size(), c.document.paragraphs.size());
    }
}

TEST(PlainFileTest, LibgsfStillOpensAPlainFileForWhoAsks) {
    const sdwhost::OleDocument document =
        sdwhost::OleDocument::FromBytes(sdwfixture::BuildOle2(sdwfixture::Streams({})));
    ASSERT_TRUE(document.Plain());
    ASSERT_NE(document.Root(), nullptr);
    EXPECT_NE(document.Body(), nullptr);
}

}  // namespace
