// SPDX-License-Identifier: MIT
// What the C interface gives of a document's content beyond its plain text
// with extended delivery: comments as spans of their own, stamps with their
// hundredths, UTC offsets and instants from "\005SummaryInformation". On
// the corpus documents, whose facts are the expected values (skipped
// without them), and on documents made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/summary_information.h"
#include "host/drawing_layer.h"
#include "host/embedded_pictures.h"
#include "host/picture_files.h"
#include "fixtures/writer_document.h"
#include "sdwfilter.h"
#include "sdwhost.h"
#include "tests/cli/corpus_files.h"

namespace {

// Converts documents with extended delivery on and off and compares what the accessors give for
// comments, stamps, summary items, pictures and warnings. Corpus tests look a file up by the end
// of its name and skip when it is absent; the others build a storage in memory, or hand bytes
// straight to the host's picture and drawing-layer functions. The helpers turn a path or bytes
// into an owned result, and strings read from it are copied or compared while that result lives.
// Picture tests also write files, each into a scratch directory that is removed afterwards.
struct ResultFree {
    void operator()(sdwhost_result *result) const { sdwhost_result_free(result); }
};
using ResultPtr = std::unique_ptr<sdwhost_result, ResultFree>;
struct OptionsFree {
    void operator()(sdwhost_options *options) const { sdwhost_options_free(options); }
};
using OptionsPtr = std::unique_ptr<sdwhost_options, OptionsFree>;

// Matches by the end of the path and returns the first hit, or an empty string, on which the tests
// skip. The length is checked first because file.size() - name.size() would wrap around for a path
// shorter than the name.
std::string CorpusFile(const std::string &name) {
    for (const std::string &file : sdwcattest::CorpusFiles())
        if (file.size() >= name.size() &&
            file.compare(file.size() - name.size(), name.size(), name) == 0)
            return file;
    return {};
}

OptionsPtr OptionsFor(bool extended) {
    OptionsPtr options(sdwhost_options_new());
    sdwhost_options_set_extended(options.get(), extended ? 1 : 0);
    return options;
}

// The options are freed on return while the result lives on. A failed status is reported without
// ending the test, so a caller that needs a result checks the pointer itself.
ResultPtr ConvertBytes(const sdwfixture::Bytes &bytes, bool extended) {
    OptionsPtr options = OptionsFor(extended);
    sdwhost_result *raw = nullptr;
    EXPECT_EQ(
        sdwhost_convert_memory(bytes.data(), bytes.size(), options.get(), nullptr, nullptr, &raw),
        SDWHOST_OK);
    return ResultPtr(raw);
}

// Puts "(none)" for a null stamp, so that a missing stamp can stand in the tables and be compared
// like any other text.
std::string Stamp(const sdwhost_result *result, const char *name) {
    const char *text = sdwhost_document_stamp(sdwhost_result_document(result), name);
    return text ? text : "(none)";
}

std::vector<std::string> Warnings(const sdwhost_result *result) {
    std::vector<std::string> warnings;
    for (size_t i = 0; i < sdwhost_result_warning_count(result); ++i)
        warnings.push_back(sdwhost_result_warning(result, i));
    return warnings;
}

ResultPtr Convert(const std::string &path, bool extended) {
    OptionsPtr options(sdwhost_options_new());
    sdwhost_options_set_extended(options.get(), extended ? 1 : 0);
    sdwhost_result *raw = nullptr;
    EXPECT_EQ(sdwhost_convert_path(path.c_str(), options.get(), nullptr, nullptr, &raw),
              SDWHOST_OK);
    return ResultPtr(raw);
}

// Builds the string from the pointer and the length, so a NUL inside the text does not cut it. The
// index has to be below the paragraph count.
std::string Paragraph(const sdwhost_document *document, size_t index) {
    size_t length = 0;
    const char *text = sdwhost_document_paragraph(document, index, &length);
    return std::string(text, length);
}

TEST(ContentTest, ACommentIsASpanOfItsOwnAnchoredInTheBody) {
    const std::string file = CorpusFile("so5-testAnchor.sdw");
    if (file.empty()) GTEST_SKIP() << "no corpus";
    ResultPtr result = Convert(file, true);
    const sdwhost_document *document = sdwhost_result_document(result.get());
    ASSERT_NE(document, nullptr);
    // Searches inside the paragraphs rather than comparing them whole, so the note is also caught
    // where it has run into other text.
    for (size_t i = 0; i < sdwhost_document_paragraph_count(document); ++i)
        EXPECT_EQ(Paragraph(document, i).find("the note"), std::string::npos);
    size_t comments = 0;
    for (size_t i = 0; i < sdwhost_document_span_count(document); ++i) {
        const sdwhost_span *span = sdwhost_document_span(document, i);
        // A span that is not a comment gives no comment date; the null tells "not a comment's"
        // from a date that is there.
        if (sdwhost_span_object_kind(span) != VW_OBJECT_COMMENT) {
            EXPECT_EQ(sdwhost_span_comment_date(span), nullptr);
            continue;
        }
        ++comments;
        ASSERT_EQ(sdwhost_span_paragraph_count(span), 1u);
        size_t length = 0;
        const char *text = sdwhost_span_paragraph(span, 0, &length);
        EXPECT_EQ(std::string(text, length), "the note");
        ASSERT_NE(sdwhost_span_comment_date(span), nullptr);
        EXPECT_STREQ(sdwhost_span_comment_date(span), "2017-11-27");
        EXPECT_EQ(sdwhost_span_comment_author(span), nullptr);  // none stored
        // Starts at 99, a value neither result has, so an anchor call that left its outputs
        // untouched would fail the checks for 1 and 0.
        uint64_t paragraph = 99, offset = 99;
        ASSERT_EQ(sdwhost_span_anchor(span, &paragraph, &offset), 1);
        EXPECT_EQ(paragraph, 1u);
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(sdwhost_span_part(span), SDWHOST_PART_BODY);
    }
    EXPECT_EQ(comments, 1u);

    // Classic delivery: the comment is a body paragraph.
    ResultPtr classic = Convert(file, false);
    const sdwhost_document *plain = sdwhost_result_document(classic.get());
    bool inBody = false;
    // Compares whole paragraphs here: classic delivery gives the note a paragraph to itself.
    for (size_t i = 0; i < sdwhost_document_paragraph_count(plain); ++i)
        inBody = inBody || Paragraph(plain, i) == "the note";
    EXPECT_TRUE(inBody);
}

// Each corpus document's stamps: the local time with its hundredths and
// offset, and the UTC instant the summary information gives.
struct StampCase {
    // Only the end of the path, as CorpusFile looks it up.
    const char *file;
    const char *creation;
    // The same moment as creation with the offset taken off: 22:10:39 at +01:00 is 21:10:39Z, and
    // 17:05:16 at -04:00 is 21:05:16Z. "(none)" where no offset is known.
    const char *creationUtc;
    const char *change;
};

TEST(ContentTest, CorpusStampsComeWithHundredthsOffsetsAndUtc) {
    const StampCase cases[] = {
        {"so4-Lutherreferat-handout.sdw", "1998-12-16T22:10:39.00+01:00", "1998-12-16T21:10:39.00Z",
         "1998-12-18T15:26:06.00+01:00"},
        {"so5-SATZUNG.sdw", "1999-04-03T20:03:56.00+02:00", "1999-04-03T18:03:56.00Z",
         "1999-04-03T20:41:10.00+02:00"},
        {"so5-echo.sdw", "2001-08-25T17:05:16.00-04:00", "2001-08-25T21:05:16.00Z",
         "2001-08-25T17:30:52.00-04:00"},
        {"so5-testAnchor.sdw", "2017-11-27T15:16:43.02+01:00", "2017-11-27T14:16:43.02Z",
         "2017-11-27T16:06:17.97+01:00"},
        // Writer 3.x's summary information holds no stamps.
        {"so31-rousseau.sdw", "1997-02-03T01:53:46.68", "(none)", "1997-02-03T01:53:46.74"},
    };
    for (const StampCase &c : cases) {
        const std::string file = CorpusFile(c.file);
        // The first missing document ends the whole test, so the cases after it are not tried.
        if (file.empty()) GTEST_SKIP() << "no corpus";
        SCOPED_TRACE(c.file);
        ResultPtr result = Convert(file, true);
        EXPECT_EQ(Stamp(result.get(), "creationStampPrecise"), c.creation);
        EXPECT_EQ(Stamp(result.get(), "creationStampUtc"), c.creationUtc);
        EXPECT_EQ(Stamp(result.get(), "changeStampPrecise"), c.change);
        // In these documents the two sources of the stamps agree, so no warning may name the
        // summary information.
        for (const std::string &warning : Warnings(result.get()))
            EXPECT_EQ(warning.find("SummaryInformation"), std::string::npos) << warning;
        // The precise stamps and the summary items belong to extended delivery alone.
        ResultPtr classic = Convert(file, false);
        EXPECT_EQ(Stamp(classic.get(), "creationStampPrecise"), "(none)");
        EXPECT_EQ(sdwhost_document_summary_item_count(sdwhost_result_document(classic.get())), 0u);
    }
}

// A made document: the summary information agrees on the creation (two
// hours east of UTC), disagrees on the change, says nothing of the print,
// and names the application, which the document information cannot.
TEST(ContentTest, SummaryInformationGivesOffsetsWarnsOfDisagreementsAndAddsItsItems) {
    sdwfixture::WriterDocument letter = sdwfixture::SampleLetter();
    // The time is packed as hours, minutes, seconds and hundredths in two digits each: 9150037 is
    // 09 15 00 37.
    letter.info.created.time = 9150037;  // 1999-04-12 09:15:00.37
    std::vector<sdwfixture::NamedStream> streams = sdwfixture::Streams(letter);
    const int64_t createdLocal = 923908500;  // 1999-04-12T09:15:00 read as UTC
    sdwfixture::SummaryFields summary;
    // 7200 seconds less than the local time gives 07:15:00Z. The offset is found as local time
    // less UTC, here +02:00.
    summary.created = createdLocal - 2 * 3600;
    // A gap of 423 seconds is no offset a time zone could have, so it counts as a disagreement and
    // not as a shift from UTC.
    summary.changed = 924107422 - 7 * 60 - 3;  // 1999-04-14T16:30:22 less 7 min 3 s
    summary.texts = {{"meta:generator", "StarOffice 5.2"}};
    streams.push_back(
        {sdwfixture::kSummaryInformationName, sdwfixture::SummaryInformationStream(summary)});
    ResultPtr result = ConvertBytes(sdwfixture::BuildOle2(streams), true);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Stamp(result.get(), "creationStampPrecise"), "1999-04-12T09:15:00.37+02:00");
    EXPECT_EQ(Stamp(result.get(), "creationStampUtc"), "1999-04-12T07:15:00.37Z");
    // On a disagreement the document's own local time stays, with its hundredths and without an
    // offset, and no UTC instant is given.
    EXPECT_EQ(Stamp(result.get(), "changeStampPrecise"), "1999-04-14T16:30:22.00");
    EXPECT_EQ(Stamp(result.get(), "changeStampUtc"), "(none)");
    // The summary has no print stamp to compare with, so the stamp stays local, and this is no
    // cause for a warning.
    EXPECT_EQ(Stamp(result.get(), "printStampPrecise"), "1999-04-15T08:00:00.00");
    EXPECT_EQ(Stamp(result.get(), "printStampUtc"), "(none)");
    const std::vector<std::string> warnings = Warnings(result.get());
    // Exactly one: the creation differs by a whole offset and the print has no counterpart, so
    // only the change may warn.
    ASSERT_EQ(warnings.size(), 1u);
    // The warning quotes the summary's value: 16:30:22 less 7 min 3 s is 16:23:19.
    EXPECT_NE(warnings[0].find("date of the last change as 1999-04-14T16:23:19"), std::string::npos)
        << warnings[0];
    EXPECT_EQ(sdwhost_result_status(result.get()), SDWHOST_OK);
    const sdwhost_document *document = sdwhost_result_document(result.get());
    ASSERT_EQ(sdwhost_document_summary_item_count(document), 1u);
    EXPECT_STREQ(sdwhost_document_summary_item_name(document, 0), "meta:generator");
    EXPECT_STREQ(sdwhost_document_summary_item_value(document, 0), "StarOffice 5.2");
    // An index one past the last item gives null instead of reading beyond the list.
    EXPECT_EQ(sdwhost_document_summary_item_name(document, 1), nullptr);
    // "SfxDocumentInfo" stays the source: the stamps as the filter gave them.
    EXPECT_STREQ(sdwhost_document_metadata(document, "changeStamp"), "1999-04-14T16:30:22");
    // Without extended delivery the summary information is not read.
    ResultPtr classic = ConvertBytes(sdwfixture::BuildOle2(streams), false);
    // The streams are the ones that warned above, so silence here shows that the summary was not
    // compared.
    EXPECT_TRUE(Warnings(classic.get()).empty());
}

// A damaged property set is a warning, never a failure.
TEST(ContentTest, ADamagedSummaryInformationIsAWarning) {
    std::vector<sdwfixture::NamedStream> streams = sdwfixture::Streams(sdwfixture::SampleLetter());
    sdwfixture::SummaryFields summary;
    // 1999-04-12T07:15:00Z, the instant that gave the letter an offset of two hours in the test
    // above.
    summary.created = 923901300;
    sdwfixture::Bytes bytes = sdwfixture::SummaryInformationStream(summary);
    // Nothing at all, a few bytes, half of the stream, and all but its last byte. The last cut is
    // the finest: a single missing byte already keeps the stream from giving a UTC instant.
    for (size_t cut : {size_t{0}, size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<sdwfixture::NamedStream> damaged = streams;
        damaged.push_back({sdwfixture::kSummaryInformationName,
                           sdwfixture::Bytes(bytes.begin(), bytes.begin() + cut)});
        ResultPtr result = ConvertBytes(sdwfixture::BuildOle2(damaged), true);
        ASSERT_NE(result, nullptr);
        // The document itself is intact, so the conversion succeeds whatever became of the side
        // stream.
        EXPECT_EQ(sdwhost_result_status(result.get()), SDWHOST_OK);
        EXPECT_EQ(Stamp(result.get(), "creationStampUtc"), "(none)");
    }
}

// Each corpus document's pictures: how many, and what the first one is.
struct PictureCase {
    // One row describes the whole document: the loop below holds each of its pictures to the same
    // size, container, format and offset.
    const char *file;
    size_t count;
    // Size of the stored stream with its container, not of the image alone.
    uint64_t size;
    const char *container;
    const char *format;
    // Where the image begins in the stream: with size 6158 and offset 85 the image has 6073 bytes.
    uint64_t offset;
};

TEST(ContentTest, CorpusPicturesAreListedWithTheirContainersAndImages) {
    // The last row has no pictures, so its null container and format are never compared.
    const PictureCase cases[] = {
        {"so5-testAnchor.sdw", 15, 6158, "GRF5", "GIF", 85},
        {"so4-go-oox-4.sdw", 3, 4077, "graphic", "BMP", 44},
        {"so5-go-oox-5.sdw", 3, 4092, "GRF5", "BMP", 59},
        {"so5-SATZUNG.sdw", 0, 0, nullptr, nullptr, 0},
    };
    for (const PictureCase &c : cases) {
        const std::string file = CorpusFile(c.file);
        if (file.empty()) GTEST_SKIP() << "no corpus";
        SCOPED_TRACE(c.file);
        ResultPtr result = Convert(file, true);
        const sdwhost_document *document = sdwhost_result_document(result.get());
        ASSERT_EQ(sdwhost_document_picture_count(document), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            // rfind at position 0 makes this a test of the name's beginning.
            EXPECT_EQ(std::string(sdwhost_document_picture_name(document, i)).rfind("Pic", 0), 0u);
            EXPECT_EQ(sdwhost_document_picture_size(document, i), c.size);
            EXPECT_STREQ(sdwhost_document_picture_container(document, i), c.container);
            EXPECT_STREQ(sdwhost_document_picture_format(document, i), c.format);
            EXPECT_EQ(sdwhost_document_picture_image_offset(document, i), c.offset);
        }
        // The count itself is the first index out of range and gives null.
        EXPECT_EQ(sdwhost_document_picture_name(document, c.count), nullptr);
        ResultPtr classic = Convert(file, false);
        EXPECT_EQ(sdwhost_document_picture_count(sdwhost_result_document(classic.get())), 0u);
    }
}

// The text boxes and the label of so5-testAnchor's drawing layer are not
// read: a warning names the stream and what it holds. The go-oox
// documents' drawing objects hold no text: nothing to say.
TEST(ContentTest, ADrawingLayerWithTextIsNamedInAWarning) {
    const struct {
        const char *file;
        // Null where the document has to convert without a single warning.
        const char *warning;
    } cases[] = {
        {"so5-testAnchor.sdw",
         "\"DrawingLayer\" not read: 2 text objects and 1 form control (FixedText) left out, "
         "with their text"},
        {"so4-go-oox-4.sdw", nullptr},
        {"so5-go-oox-5.sdw", nullptr},
    };
    for (const auto &c : cases) {
        const std::string file = CorpusFile(c.file);
        if (file.empty()) GTEST_SKIP() << "no corpus";
        SCOPED_TRACE(c.file);
        ResultPtr result = Convert(file, true);
        const std::vector<std::string> warnings = Warnings(result.get());
        // The count is checked before the text, so a second warning fails as well and warnings[0]
        // is there to read.
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], c.warning);
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

// Made picture streams: each container and format, lengths that do not
// fit, and every cut of each, never read outside the bytes.
TEST(ContentTest, PictureContainersAreDescribedOnlyWhereTheirLengthsFit) {
    // Appends the value with its lowest byte first, so 12 becomes 12, 0, 0, 0.
    auto u32 = [](sdwfixture::Bytes &bytes, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // Builds a "graphic" container: the number 1, the claimed image length, zeros up to byte 44,
    // then the image. The claim is passed apart from the image so that a case can state a length
    // that does not fit.
    auto older = [&](const std::string &image, uint32_t claimed) {
        sdwfixture::Bytes bytes;
        u32(bytes, 1);
        u32(bytes, claimed);
        bytes.resize(44, 0);
        bytes.insert(bytes.end(), image.begin(), image.end());
        return bytes;
    };
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
    const std::string gif = "GIF89a...;";
    // These 10 bytes stand before an older container with its 44, so the GIF begins at 54.
    sdwfixture::Bytes grf5 = {'G', 'R', 'F', '5', 1, 0, 0x31, 0, 0, 0};
    const sdwfixture::Bytes inner = older(gif, static_cast<uint32_t>(gif.size()));
    grf5.insert(grf5.end(), inner.begin(), inner.end());
    sdwfixture::Bytes native = {'G', 'R', 'F', '5', 1, 0, 0x31, 0, 0, 0};
    // A link's header has 26 bytes with the image length at byte 18. Around the 12-byte PNG this
    // makes 38 bytes, which are wrapped in an older container and put behind the 10 GRF5 bytes:
    // the image begins at 10 + 44 + 26 = 80.
    sdwfixture::Bytes link = {'N', 'A', 'T', '5'};
    link.resize(18, 0);
    u32(link, static_cast<uint32_t>(png.size()));
    link.resize(26, 0);
    link.insert(link.end(), png.begin(), png.end());
    const sdwfixture::Bytes wrapped =
        older(std::string(link.begin(), link.end()), static_cast<uint32_t>(link.size()));
    native.insert(native.end(), wrapped.begin(), wrapped.end());
    // The stream built by older(png, ...) has 44 + 12 = 56 bytes. A claim of 5000 exceeds the
    // stream; a claim of 50 fits into it, but counted back from the end would begin at byte 6,
    // among the header's fields. In both cases the container is still named and the image is not.
    const struct {
        const char *name;
        sdwfixture::Bytes bytes;
        const char *container;
        const char *format;
        // 0 where no image was recognised.
        uint64_t offset;
    } cases[] = {
        {"older PNG", older(png, static_cast<uint32_t>(png.size())), "graphic", "PNG", 44},
        {"GRF5 GIF", grf5, "GRF5", "GIF", 54},
        {"GRF5 native link to a PNG", native, "GRF5", "PNG", native.size() - png.size()},
        {"length beyond the stream", older(png, 5000), "graphic", nullptr, 0},
        {"length reaching into the fields", older(png, 50), "graphic", nullptr, 0},
        {"no common format", older("XYZW", 4), "graphic", nullptr, 0},
        {"no container", {'R', 'I', 'F', 'F', 0, 0}, "unknown", nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const sdwhost::Picture picture = sdwhost::DescribePicture(c.bytes);
        EXPECT_EQ(picture.container, c.container);
        EXPECT_EQ(picture.format.has_value(), c.format != nullptr);
        // Both sides are checked first, as a missing format is null in the table and empty in the
        // picture.
        if (c.format && picture.format) EXPECT_EQ(*picture.format, c.format);
        EXPECT_EQ(picture.imageOffset, c.offset);
        // Tries every shorter length from 0 up. An offset equal to the cut is allowed, one beyond
        // it would point outside the bytes.
        for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
            const sdwhost::Picture part =
                sdwhost::DescribePicture(sdwfixture::Bytes(c.bytes.begin(), c.bytes.begin() + cut));
            EXPECT_LE(part.imageOffset, cut);
        }
    }
}

// Text objects and form controls are found by searching the raw bytes, so loose marks strung
// together are enough and no whole drawing layer is needed.
TEST(ContentTest, DrawingLayerTextIsFoundByItsMarks) {
    auto bytes = [](const std::string &text) {
        return sdwfixture::Bytes(text.begin(), text.end());
    };
    // The byte before a component name equals the name's length: 0x1f is 31 and '$' is 36. The
    // closing NUL is added as a char, because a string made from a literal ends before it.
    const std::string form = std::string("\x1fstardiv.one.form.component.Form") + '\0';
    const std::string label = std::string("$stardiv.one.form.component.FixedText") + '\0';
    // A form by itself holds no text and is not listed as a control.
    sdwhost::DrawingLayerText none = sdwhost::FindDrawingLayerText(bytes("DrOb" + form + "DrXX"));
    EXPECT_EQ(none.textObjects, 0u);
    EXPECT_TRUE(none.controls.empty());
    // "xV4B1" stands twice and counts twice; the bare "xV4B" at the end lacks its last character
    // and does not count. Of the two components only the label is listed, by the last part of its
    // name.
    sdwhost::DrawingLayerText some =
        sdwhost::FindDrawingLayerText(bytes("xV4B1 one xV4B1" + form + label + "xV4B"));
    EXPECT_EQ(some.textObjects, 2u);
    EXPECT_EQ(some.controls, std::vector<std::string>{"FixedText"});
    // A component name cut at the end of the stream.
    EXPECT_TRUE(
        sdwhost::FindDrawingLayerText(bytes("stardiv.one.form.component.")).controls.empty());
}

namespace fs = std::filesystem;

// Removes the directory with whatever was written into it, also when an ASSERT leaves the test
// early.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        char name[] = "/tmp/sdwhost-pictures-XXXXXX";
        path = mkdtemp(name);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

// An empty prefix adds nothing to the file names, while a null one puts the document's name there.
// The conversion has to report SDWHOST_OK even where the pictures cannot be written.
ResultPtr ConvertWritingPictures(const std::string &file, const fs::path &directory, bool extended,
                                 const char *prefix = "anchor-") {
    OptionsPtr options = OptionsFor(extended);
    EXPECT_EQ(sdwhost_options_set_pictures(options.get(), directory.c_str(), prefix), SDWHOST_OK);
    sdwhost_result *raw = nullptr;
    EXPECT_EQ(sdwhost_convert_path(file.c_str(), options.get(), nullptr, nullptr, &raw),
              SDWHOST_OK);
    return ResultPtr(raw);
}

std::vector<std::string> FilesIn(const fs::path &directory) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted to make the first one and
    // whole lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ContentTest, PicturesAreWrittenAsTheirImagesIntoTheDirectoryOnly) {
    const std::string file = CorpusFile("so5-testAnchor.sdw");
    if (file.empty()) GTEST_SKIP() << "no corpus";
    ScratchDir scratch;
    ResultPtr result = ConvertWritingPictures(file, scratch.path, true);
    const sdwhost_document *document = sdwhost_result_document(result.get());
    // Ends the test on another count, since the loop below goes over 15 pictures.
    ASSERT_EQ(sdwhost_document_picture_count(document), 15u);
    const std::vector<std::string> names = FilesIn(scratch.path);
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names[0], "anchor-Pic0012D22F.gif");
    for (size_t i = 0; i < 15; ++i) {
        const char *written = sdwhost_document_picture_file(document, i);
        ASSERT_NE(written, nullptr);
        std::ifstream in(scratch.path / written, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The file holds the image without its container: the 85 bytes before the image are left
        // off.
        EXPECT_EQ(bytes.size(), 6158u - 85u);
        EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
        // A GIF file ends with the trailer byte ';', so this shows that the end of the image was
        // kept.
        EXPECT_EQ(bytes.back(), ';');
    }
    // Again into the same directory: nothing replaced, new names.
    ResultPtr again = ConvertWritingPictures(file, scratch.path, true);
    // A name already taken gets a number before the extension, and the second conversion adds 15
    // files to the first 15.
    EXPECT_STREQ(sdwhost_document_picture_file(sdwhost_result_document(again.get()), 0),
                 "anchor-Pic0012D22F-2.gif");
    EXPECT_EQ(FilesIn(scratch.path).size(), 30u);
    // Without extended delivery, nothing.
    ScratchDir empty;
    // The result is dropped at once; only the state of the directory matters here.
    ConvertWritingPictures(file, empty.path, false);
    EXPECT_TRUE(FilesIn(empty.path).empty());
}

TEST(ContentTest, PicturesAreNotWrittenThroughALinkOrIntoNothing) {
    const std::string file = CorpusFile("so5-go-oox-5.sdw");
    if (file.empty()) GTEST_SKIP() << "no corpus";
    ScratchDir scratch;
    const fs::path target = scratch.path / "target";
    fs::create_directory(target);
    // The link leads to a real directory, so what is refused is the link and not its target.
    fs::create_directory_symlink(target, scratch.path / "link");
    for (const fs::path &directory : {scratch.path / "link", scratch.path / "missing"}) {
        SCOPED_TRACE(directory.string());
        ResultPtr result = ConvertWritingPictures(file, directory, true);
        // Pictures that cannot be written cost one warning and their file names; the document
        // still converts.
        EXPECT_EQ(sdwhost_result_status(result.get()), SDWHOST_OK);
        const std::vector<std::string> warnings = Warnings(result.get());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("pictures not written: ", 0), 0u) << warnings[0];
        EXPECT_EQ(sdwhost_document_picture_file(sdwhost_result_document(result.get()), 0), nullptr);
    }
    // Shows that nothing went through the link. It also leaves the directory empty for the exact
    // list of names below.
    EXPECT_TRUE(FilesIn(target).empty());
    // The BMPs, with no prefix; then with the document's name as the prefix
    // (a NULL one).
    ResultPtr result = ConvertWritingPictures(file, target, true, "");
    EXPECT_EQ(FilesIn(target),
              (std::vector<std::string>{"PicBFFFC7E1.bmp", "PicBFFFC7E2.bmp", "PicBFFFC7E3.bmp"}));
    ScratchDir named;
    // The prefix made from the document's name drops ".sdw" and adds a hyphen.
    ResultPtr byName = ConvertWritingPictures(file, named.path, true, nullptr);
    EXPECT_EQ(FilesIn(named.path).front(), "so5-go-oox-5-PicBFFFC7E1.bmp");
}

// Only the name is made here, nothing is written. Dots and slashes become underscores one for one,
// so "../../" gives six of them, and the prefix is treated in the same way.
TEST(ContentTest, PictureFileNamesStayInTheirDirectory) {
    sdwhost::Picture picture;
    picture.name = "../../etc/passwd";
    // Without a known format the extension is ".sdwpic".
    EXPECT_EQ(sdwhost::PictureFileName(picture, ""), "______etc_passwd.sdwpic");
    picture.name = "";
    // An empty name would leave only an extension, so "picture" takes its place.
    EXPECT_EQ(sdwhost::PictureFileName(picture, ""), "picture.sdwpic");
    picture.name = "Pic1";
    picture.format = "JPEG";
    EXPECT_EQ(sdwhost::PictureFileName(picture, "a/b-"), "a_b-Pic1.jpg");
}

}  // namespace
