// SPDX-License-Identifier: MIT
// The host library over real OLE2 storages built with the fixture writer:
// the host streams, the driver, the model, the character decoding and the
// trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "host/conversion.h"
#include "host/ole_document.h"
#include "host/storage_stream.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/record_builder.h"

namespace {

using sdwfixture::Bytes;
using sdwfixture::NamedStream;
using sdwfixture::WriterDocument;
using sdwhost::ConversionResult;
using sdwhost::ProblemKind;

// The charset is built on the first call and lives until the program ends. The helpers below hand
// its address to the converter, so it has to outlive the conversion it is used in.
const sdwhost::Charset &Windows1252() {
    static const sdwhost::Charset charset("windows-1252");
    return charset;
}

// Runs a whole conversion in memory: the document becomes named streams, these an OLE2 file image,
// and that goes to the converter. With stop set, the body is read one paragraph a call; trace
// fills the result's list of calls. The charset goes in by address, so a caller's own must live
// through the call.
ConversionResult Convert(const WriterDocument &document, bool stop = false, bool trace = false,
                         const sdwhost::Charset &charset = Windows1252()) {
    return sdwhost::ConvertBytes(sdwfixture::BuildOle2(sdwfixture::Streams(document)),
                                 {&charset, stop, trace});
}

// A document whose properties deliver only the revision number.
WriterDocument Bare() {
    // Tests that build on this document rely on its silence: TraceIsExact lists the complete
    // trace, so a property that began to be delivered here would add lines to it and fail it.
    WriterDocument document;
    sdwtest::DocumentInfoFields &info = document.info;
    info.created = info.changed = info.printed = {{""}, 0, 0};
    info.title = info.subject = info.comment = info.keywords = {""};
    for (auto &field : info.user) field.value = {""};
    // The digits split as 1, 60, 00, 00, which puts 60 in the place of the minutes, one past the
    // highest valid value.
    info.editingTime = 10600000;  // minute 60: not a valid time, not delivered
    // Zero is still delivered, as the character '0'; it is the OutChar 48 between OutTagBegin and
    // OutTagEnd in TraceIsExact.
    info.revision = 0;
    return document;
}

// ---------------------------------------------------------------------------
// Host streams.

class StorageStreamTest : public ::testing::Test {
protected:
    StorageStreamTest()
        : document_(sdwhost::OleDocument::FromBytes(sdwcattest::SampleLetterBytes())),
          storage_(document_.Root()) {}

    // The defaults are the one combination of kind and mode the tests expect to succeed, and a
    // null parent stands for the fixture's own storage. Returns the host's answer: 0 for an opened
    // stream, which the caller then closes, anything else for a refusal.
    int32_t Open(const char *name, VwHostStream **handle, int32_t kind = 11, int32_t mode = 1,
                 VwHostStream *parent = nullptr) {
        VwSubStreamRequest request;
        // Filling the request with 'x' leaves no helpful zeros behind: the host has to stop at the
        // name's own terminator and cannot count on other fields being clear. The fill must come
        // before the fields are set, or it would overwrite them.
        std::memset(&request, 'x', sizeof request);
        request.parent = parent ? parent : storage_.Handle();
        std::strcpy(request.name, name);
        return storage_.Handle()->Open(handle, kind, &request, mode);
    }

    // The order of these two matters: members are constructed as declared, and storage_ is built
    // from document_.Root(). Destruction runs the other way, so the storage goes before the
    // document it was built from.
    sdwhost::OleDocument document_;
    sdwhost::StorageStream storage_;
};

TEST_F(StorageStreamTest, OpensNamedStreamsOnlyForKind11Mode1OfItsOwnStorage) {
    // The first two rows open. Each of the other four changes one thing about a request that would
    // succeed: the name, the kind, the mode or the parent.
    struct Case {
        const char *name;
        int32_t kind, mode;
        bool foreignParent;
        bool opens;
    } cases[] = {
        {"StarWriterDocument", 11, 1, false, true},  {"SfxDocumentInfo", 11, 1, false, true},
        {"NoSuchStream", 11, 1, false, false},       {"StarWriterDocument", 10, 1, false, false},
        {"StarWriterDocument", 11, 2, false, false}, {"StarWriterDocument", 11, 1, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + std::string(" kind ") + std::to_string(c.kind));
        // A zeroed handle at an address of its own, so a request naming it as parent does not
        // refer to the fixture's storage.
        VwHostStream foreign{};
        VwHostStream *handle = nullptr;
        int32_t answer =
            Open(c.name, &handle, c.kind, c.mode, c.foreignParent ? &foreign : nullptr);
        // Compares in both directions: a refused request that opens fails the test just as a valid
        // one that is refused does.
        EXPECT_EQ(answer == 0, c.opens);
        if (answer == 0) EXPECT_EQ(handle->Close(handle), 0);
    }
    // Refused requests must not be counted: of six attempts the two that succeeded are, and since
    // both were closed in the loop, none is left open.
    EXPECT_EQ(storage_.OpenedCount(), 2);
    EXPECT_EQ(storage_.StillOpen(), 0);
}

TEST_F(StorageStreamTest, AnswersQuery4OnTheStorageAndQuery24OnStreams) {
    VwHostStream *storage = storage_.Handle();
    // The answer lies in the return value, so no result buffer is passed. Storage and stream must
    // each refuse the other's query, which is why both numbers are put to both handles.
    EXPECT_EQ(storage->GetInfo(storage, 4, nullptr), 0);
    EXPECT_NE(storage->GetInfo(storage, 24, nullptr), 0);
    VwHostStream *stream = nullptr;
    ASSERT_EQ(Open("StarWriterDocument", &stream), 0);
    EXPECT_EQ(stream->GetInfo(stream, 24, nullptr), 0);
    EXPECT_NE(stream->GetInfo(stream, 4, nullptr), 0);
    // These are function pointers in the handle, so they can be null; the next test calls through
    // them without checking.
    EXPECT_NE(stream->Seek64, nullptr);
    EXPECT_NE(stream->Tell64, nullptr);
    stream->Close(stream);
}

TEST_F(StorageStreamTest, ReadsSeeksAndTellsWithinTheStream) {
    Bytes expected = sdwfixture::BodyStream(sdwfixture::SampleLetter());
    VwHostStream *stream = nullptr;
    ASSERT_EQ(Open("StarWriterDocument", &stream), 0);
    // The 100 spare bytes let the read ask for more than the stream holds, so that the delivered
    // count shows where the host stopped.
    Bytes buffer(expected.size() + 100);
    uint32_t delivered = 0;
    ASSERT_EQ(stream->Read(stream, buffer.data(), static_cast<uint32_t>(buffer.size()), &delivered),
              0);
    ASSERT_EQ(delivered, expected.size());  // no more than the stream holds
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    EXPECT_EQ(stream->Read(stream, buffer.data(), 10, &delivered), 0);
    EXPECT_EQ(delivered, 0u);  // at the end: success, nothing delivered

    ASSERT_EQ(stream->Seek(stream, 0, 8), 0);
    uint32_t position = 0;
    stream->Tell(stream, &position);
    EXPECT_EQ(position, 8u);
    // The 0 makes the offset count from the start of the stream: this seek is made at position 8
    // and must end at 3, not at 11.
    ASSERT_EQ(stream->Seek64(stream, 0, 3), 0);
    int64_t position64 = 0;
    stream->Tell64(stream, &position64);
    EXPECT_EQ(position64, 3);
    // Reading after the seeks proves that they moved the real read position and not just the
    // number Tell reports.
    ASSERT_EQ(stream->Read(stream, buffer.data(), 2, &delivered), 0);
    EXPECT_EQ(buffer[0], expected[3]);
    // One byte beyond the end is refused. A seek to exactly the end is not covered here.
    EXPECT_NE(stream->Seek(stream, 0, static_cast<uint32_t>(expected.size() + 1)), 0);
    stream->Close(stream);
}

// ---------------------------------------------------------------------------
// Opening files.

TEST(OleDocumentTest, TellsWhatIsWrongWithAFile) {
    Bytes ole = sdwcattest::SampleLetterBytes();
    Bytes random(4096);
    // A fixed pattern, the same in every run. The product is formed before the shift: i = 0 gives
    // 0, and i = 1 gives 7919 >> 3 = 989, stored as 221. The first byte is thus 0, while an OLE2
    // file starts with 0xD0.
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(i * 7919 >> 3);
    // The truncated case keeps 600 bytes, enough for the 512-byte OLE2 header, so the file is
    // recognised but what the header refers to is cut off. That is why it counts as damaged and
    // not as some other format.
    struct Case {
        const char *what;
        Bytes bytes;
        ProblemKind kind;
    } cases[] = {
        {"empty", {}, ProblemKind::NotOle2},
        {"random bytes", random, ProblemKind::NotOle2},
        {"truncated OLE2", Bytes(ole.begin(), ole.begin() + 600), ProblemKind::DamagedOle2},
        {"OLE2 without Writer streams", sdwfixture::BuildOle2({{"Book", Bytes(100, 1)}}),
         ProblemKind::NotWriter},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Has to throw; the line after it is reached when the file was accepted, and reports
            // that as a failure.
            sdwhost::OleDocument::FromBytes(c.bytes);
            ADD_FAILURE() << "opened";
        } catch (const sdwhost::DocumentError &error) {
            EXPECT_EQ(error.Kind(), c.kind) << error.what();
        }
    }
}

// ---------------------------------------------------------------------------
// The model.

TEST(ConversionTest, SampleLetterGivesItsPropertiesVersionsStatisticsAndText) {
    ConversionResult result = Convert(sdwfixture::SampleLetter());
    ASSERT_TRUE(result.Converted()) << result.error->what();
    const sdwhost::DocumentModel &model = result.model;
    struct Expected {
        uint32_t id;
        const char *name;
        const char *value;
    } expected[] = {
        {VW_PROP_CREATION_AUTHOR, "creationAuthor", "Margaret Lindqvist"},
        {VW_PROP_CREATION_DATE, "creationDate", "04/12/99"},
        {VW_PROP_CHANGE_DATE, "changeDate", "04/14/99"},
        {VW_PROP_PRINT_DATE, "printDate", "04/15/99"},
        {VW_PROP_TITLE, "title", "Letter to the Harbour Board"},
        {VW_PROP_SUBJECT, "subject", "Mooring fees"},
        {VW_PROP_USER_FIELD, "userField", "HB-1999-17"},
        {VW_PROP_EDITING_TIME, "editingTime", "01:35:00"},
        {VW_PROP_REVISION, "revision", "3"},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.name);
        const std::string *value = model.Find(e.id);
        // Find returns a null pointer for a property that was not delivered, so this must stop the
        // test before the value is read through it.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, e.value);
    }
    // The count is asserted first because the lines below index the second entry; with fewer
    // entries they would read past the end.
    ASSERT_EQ(model.versions.size(), 2u);
    EXPECT_EQ(model.versions[1].text, "Final");
    EXPECT_EQ(model.versions[1].comment, "As sent");
    EXPECT_EQ(model.versions[1].date, "04/14/99");
    EXPECT_EQ(model.statistics.pages, "1");
    EXPECT_EQ(model.statistics.words, "97");
    EXPECT_EQ(model.statistics.characters, "381");
    EXPECT_EQ(model.paragraphs, sdwfixture::SampleLetter().paragraphs);
    ASSERT_EQ(model.spans.size(), 2u);
    EXPECT_EQ(model.spans[0].owner->kind, 14u);
    EXPECT_EQ(model.spans[0].owner->info[0], 8);
    EXPECT_EQ(model.spans[0].paragraphs,
              std::vector<std::string>{"Lindqvist Boatyard\tSkeppsbron 4, Marstrand"});
    EXPECT_EQ(model.spans[1].owner->kind, 22u);
    EXPECT_EQ(model.spans[1].owner->id, 1u);
    EXPECT_EQ(model.spans[1].paragraphs, std::vector<std::string>{"Page 1 of 1"});
    // False means that the span's end came from the filter. HostClosesASpanTheBodyLeavesOpen
    // covers the opposite case.
    EXPECT_FALSE(model.spans[1].closedByHost);
    EXPECT_TRUE(result.warnings.empty());
}

// Works on its own copy of the list. Streams with the given name are removed, and the new bytes,
// if there are any, are appended at the end, so a replaced stream changes its place. With nullopt
// the stream is simply gone.
std::vector<NamedStream> Replace(std::vector<NamedStream> streams, const std::string &name,
                                 std::optional<Bytes> bytes) {
    std::erase_if(streams, [&](const NamedStream &s) { return s.name == name; });
    if (bytes) streams.push_back({name, *bytes});
    return streams;
}

// For streams that WriterDocument cannot describe, such as a hand-built body or a missing stream;
// it always reads without stopping at paragraphs.
ConversionResult ConvertStreams(const std::vector<NamedStream> &streams, bool trace = false) {
    return sdwhost::ConvertBytes(sdwfixture::BuildOle2(streams), {&Windows1252(), false, trace});
}

TEST(ConversionTest, VersionEntriesWithMissingPartsStayApart) {
    WriterDocument document = Bare();
    // Each entry lacks something different: the first its text and date, the second its comment,
    // the third its date. If the model took a new text as the start of an entry, the first would
    // be lost or would run into its neighbour.
    document.versions =
        sdwtest::VersionListFields{.entries = {{.text = "", .comment = "only a comment", .date = 0},
                                               {.text = "v2", .comment = "", .date = 20010203},
                                               {.text = "v3", .comment = "c3", .date = 0}}};
    ConversionResult result = Convert(document);
    ASSERT_TRUE(result.Converted());
    const auto &versions = result.model.versions;
    ASSERT_EQ(versions.size(), 3u);
    // An empty text and a date of 0 arrive as no value at all, not as an empty string. The date
    // 20010203 is year, month, day and comes out as 02/03/01.
    EXPECT_EQ(versions[0].text, std::nullopt);
    EXPECT_EQ(versions[0].comment, "only a comment");
    EXPECT_EQ(versions[1].text, "v2");
    EXPECT_EQ(versions[1].date, "02/03/01");
    EXPECT_EQ(versions[2].comment, "c3");
    EXPECT_EQ(versions[2].date, std::nullopt);
}

TEST(ConversionTest, HostClosesASpanTheBodyLeavesOpen) {
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text("before");
    // End closes the record in the stream, but nothing here ends the span in the output, so it is
    // still open when "after" arrives.
    body.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0).Text("in frame").End();
    body.Text("after").EndRecord();
    WriterDocument document = Bare();
    ConversionResult result =
        ConvertStreams(Replace(sdwfixture::Streams(document), "StarWriterDocument", body.Build()));
    ASSERT_TRUE(result.Converted());
    EXPECT_EQ(result.model.paragraphs, (std::vector<std::string>{"before", "in frame", "after"}));
    ASSERT_EQ(result.model.spans.size(), 1u);
    const sdwhost::Span &span = result.model.spans[0];
    EXPECT_EQ(span.part, sdwhost::DocumentPart::Body);
    EXPECT_TRUE(span.closedByHost);
    // The span runs to the end of the body, so it takes in "after" as well as its own text. The
    // body's paragraphs hold the same text too, since a span does not take text away from them.
    EXPECT_EQ(span.paragraphs, (std::vector<std::string>{"in frame", "after"}));
}

TEST(ConversionTest, ReferenceSpanCarriesItsKindAndText) {
    sdwtest::RecordBuilder body;
    body.StreamHeader().Text("see note");
    body.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(0);
    body.Begin('N').ShortBlock({}).Text("the note").End();
    body.U16(0).U8(1).End();  // trailer; flags bit 0: reference kind 2
    body.Text("on").EndRecord();
    ConversionResult result =
        ConvertStreams(Replace(sdwfixture::Streams(Bare()), "StarWriterDocument", body.Build()));
    ASSERT_TRUE(result.Converted());
    ASSERT_EQ(result.model.spans.size(), 1u);
    const sdwhost::Span &span = result.model.spans[0];
    // The flags byte in the trailer is 1, so bit 0 is set and the kind is 2. A reference span has
    // this kind in place of an owner.
    EXPECT_EQ(span.referenceKind, 2u);
    EXPECT_FALSE(span.owner.has_value());
    EXPECT_FALSE(span.closedByHost);
    EXPECT_EQ(span.paragraphs, std::vector<std::string>{"the note"});
    EXPECT_EQ(result.model.paragraphs, (std::vector<std::string>{"see note", "the note", "on"}));
}

TEST(ConversionTest, DecodesBytesWithTheChosenCharacterSet) {
    struct Case {
        const char *charset;
        // The literals with 0x81 are split before the b because a hex escape takes in as many hex
        // digits as follow: "\x81b" would be read as one escape, 0x81B.
        std::string bytes, text;
        uint64_t unmapped;
    } cases[] = {
        {"windows-1252", "\xE9t\xE9 \x80", "\u00E9t\u00E9 \u20AC", 0},
        {"windows-1252",
         "a\x81"
         "b",
         "a\uFFFD"
         "b",
         1},
        {"ISO-8859-7", "\xE9\xE1", "\u03B9\u03B1", 0},
        {"ISO-8859-1", "\xE9\x81", "\u00E9\u0081", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset);
        // Lives in the loop body, so it outlasts the conversion that uses its address.
        sdwhost::Charset charset(c.charset);
        WriterDocument document = Bare();
        document.paragraphs = {c.bytes};
        document.info.title = {c.bytes};
        ConversionResult result = Convert(document, false, false, charset);
        ASSERT_TRUE(result.Converted());
        EXPECT_EQ(result.model.paragraphs, std::vector<std::string>{c.text});
        EXPECT_EQ(*result.model.Find(VW_PROP_TITLE), c.text);
        // The same bytes are used twice, so one unmapped byte counts as two. 0x81 has no character
        // in windows-1252 and becomes U+FFFD, while ISO-8859-1 maps it to the control character
        // U+0081 and counts nothing.
        EXPECT_EQ(result.model.unmappedBytes, 2 * c.unmapped);  // title and paragraph
        EXPECT_EQ(result.warnings.empty(), c.unmapped == 0);
    }
}

TEST(ConversionTest, UnknownCharacterSetIsRefused) {
    // The constructor itself throws, so a bad name is found before a document is touched.
    EXPECT_THROW(sdwhost::Charset("NO-SUCH-CHARSET"), std::invalid_argument);
}

TEST(ConversionTest, TraceIsExact) {
    WriterDocument document = Bare();
    document.paragraphs = {"Hi"};
    ConversionResult result = Convert(document, false, true);
    ASSERT_TRUE(result.Converted());
    // The whole list is compared, so a call that is added, lost or moved fails the test. In the
    // body, 72 and 105 are the letters of "Hi". The closing call has no status line after it.
    EXPECT_EQ(sdwcattest::Lines(result.trace), (std::vector<std::string>{
                                                   "call VwStreamOpen",
                                                   "status VwStreamOpen 0",
                                                   "call VwStreamSection",
                                                   "OutSectionInfo 0 0 0",
                                                   "OutTagBegin 0xA0010004 48 48",
                                                   "OutChar 48",
                                                   "OutTagEnd 0xA0010004 -1",
                                                   "OutSectionSetting 1 0,0,0,0,1,0,0,-1,0 0",
                                                   "OutSectionSetting 2 0,0,0,0,8,0,0,-1,0 0",
                                                   "status VwStreamSection 0",
                                                   "call VwStreamRead",
                                                   "OutChar 72",
                                                   "OutChar 105",
                                                   "OutBreak 1 0",
                                                   "OutBreak 2 0",
                                                   "status VwStreamRead 0",
                                                   "call VwStreamClose",
                                               }));
}

// Drops the lines that depend on how many read calls were made, so that traces with different
// numbers of them can be compared. The call line ends with the name, but the status line has a
// number after it and needs the second test.
std::vector<std::string> WithoutReadCalls(const std::string &trace) {
    std::vector<std::string> lines = sdwcattest::Lines(trace);
    std::erase_if(lines, [](const std::string &line) {
        return line.ends_with(" VwStreamRead") || line.starts_with("status VwStreamRead");
    });
    return lines;
}

TEST(ConversionTest, StoppingAtEveryParagraphReadsOneParagraphPerCallAndChangesNothingElse) {
    WriterDocument letter = sdwfixture::SampleLetter();
    ConversionResult whole = Convert(letter, false, true);
    ConversionResult stepped = Convert(letter, true, true);
    ASSERT_TRUE(whole.Converted());
    ASSERT_TRUE(stepped.Converted());
    std::vector<std::string> lines = sdwcattest::Lines(stepped.trace);
    // A letter of n paragraphs takes n + 1 read calls when the reading stops at each one.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "call VwStreamRead"),
              static_cast<long>(letter.paragraphs.size() + 1));
    // With the read calls taken out, the output calls must be the same and in the same order, so
    // stopping neither repeats nor loses anything at the seams.
    EXPECT_EQ(WithoutReadCalls(stepped.trace), WithoutReadCalls(whole.trace));
    EXPECT_EQ(stepped.model.paragraphs, whole.model.paragraphs);
    ASSERT_EQ(stepped.model.spans.size(), 2u);  // the page styles are read whole
    EXPECT_EQ(stepped.model.spans[1].paragraphs, whole.model.spans[1].paragraphs);
}

// The filter refuses a storage without one of these; the host serves an
// empty stand-in instead, so the section and the body are read.
TEST(ConversionTest, MissingSideStreamIsServedEmptyAndTheDocumentIsRead) {
    struct Case {
        const char *missing;
        const char *warning;
    } cases[] = {
        {"SfxDocumentInfo",
         "no SfxDocumentInfo stream; the document is read without its document information"},
        {"SwPageStyleSheets",
         "no SwPageStyleSheets stream; the document is read without its page styles"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.missing);
        // Passing nullopt leaves the stream out of the file altogether, which is not the same as
        // storing an empty one.
        ConversionResult result =
            ConvertStreams(Replace(sdwfixture::Streams(Bare()), c.missing, std::nullopt), true);
        ASSERT_TRUE(result.Converted()) << result.error->what();
        ASSERT_FALSE(result.warnings.empty());
        // Only the first warning is compared, so others may follow it.
        EXPECT_EQ(result.warnings.front(), c.warning);
        // A missing side stream costs a warning but does not mark the document as read in part.
        EXPECT_FALSE(result.readInPart);
        std::vector<std::string> lines = sdwcattest::Lines(result.trace);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "status VwStreamSection 0"), lines.end());
        EXPECT_EQ(lines.back(), "call VwStreamClose");
    }
}

}  // namespace
