// SPDX-License-Identifier: MIT
// The host library's C interface: the same document model the host makes,
// from every kind of source; events that add up to the model; the error
// statuses; the options; several threads at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/ole_damage.h"
#include "fixtures/ole_damage.h"
#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "host/conversion.h"
#include "sdwhost.h"
#include "sdwhostutil.h"
#include "tests/cli/corpus_files.h"

namespace {

using sdwfixture::Bytes;
using sdwfixture::WriterDocument;

// Checks the library against the host it wraps: a document is converted by the host's own
// functions and through the C interface, the C result is read back into the host's model type, and
// the two are compared field by field. The event tests gather what the callbacks deliver into a
// recorder and hold it against the same model. The rest cover failures, option ranges, stopping,
// threads and conversions started inside a callback. Most inputs are built in memory from a sample
// letter; corpus documents join in when they are there. A raw result pointer is passed to an
// owning pointer after the call and then reused for the next one.
struct ResultFree {
    void operator()(sdwhost_result *result) const { sdwhost_result_free(result); }
};
using ResultPtr = std::unique_ptr<sdwhost_result, ResultFree>;

struct OptionsFree {
    void operator()(sdwhost_options *options) const { sdwhost_options_free(options); }
};
using OptionsPtr = std::unique_ptr<sdwhost_options, OptionsFree>;

OptionsPtr Options() { return OptionsPtr(sdwhost_options_new()); }

std::string Str(const char *text, size_t length) { return std::string(text, length); }
// Keeps null apart from an empty string, so a missing value and an empty one do not compare equal.
std::optional<std::string> Maybe(const char *text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// A document model read back through the accessors, in the host's own form,
// so the two can be compared field by field.
sdwhost::DocumentModel ReadBack(const sdwhost_document *document) {
    sdwhost::DocumentModel model;
    // Shared by the accessors that return text with a length; each call overwrites it, so it is
    // used before the next one.
    size_t length = 0;
    for (size_t i = 0; i < sdwhost_document_property_count(document); ++i) {
        const char *value = sdwhost_document_property_value(document, i, &length);
        model.properties.push_back({sdwhost_document_property_id(document, i),
                                    sdwhost_document_property_name(document, i),
                                    Str(value, length)});
    }
    // The aggregate is filled by position: text, comment, date, author, date and time. The order
    // has to follow the members of the model's version type.
    for (size_t i = 0; i < sdwhost_document_version_count(document); ++i)
        model.versions.push_back({Maybe(sdwhost_document_version_text(document, i)),
                                  Maybe(sdwhost_document_version_comment(document, i)),
                                  Maybe(sdwhost_document_version_date(document, i)),
                                  Maybe(sdwhost_document_version_author(document, i)),
                                  Maybe(sdwhost_document_version_date_time(document, i))});
    sdwhost::Metadata &metadata = model.metadata;
    // Pairs an item name of the C interface with the member it fills; the two differ, as
    // "creationStamp" goes to creationDate. Only the first entry spells out std::pair: the element
    // type is deduced from it, which lets the others be plain braces.
    for (auto [name, field] : {std::pair{"creationStamp", &metadata.creationDate},
                               {"changeStamp", &metadata.changeDate},
                               {"printStamp", &metadata.printDate},
                               {"printAuthor", &metadata.printedBy},
                               {"editingDuration", &metadata.editingDuration},
                               {"templateName", &metadata.templateName},
                               {"templateFile", &metadata.templateFile},
                               {"templateStamp", &metadata.templateDate}})
        *field = Maybe(sdwhost_document_metadata(document, name));
    for (size_t i = 0; i < sdwhost_document_user_field_count(document); ++i) {
        const char *value = sdwhost_document_user_field_value(document, i, &length);
        metadata.userFields.push_back(
            {sdwhost_document_user_field_name(document, i), Str(value, length)});
    }
    // The statistics are kept as optional text, so a count that was not given stays apart from
    // "0".
    model.statistics = {Maybe(sdwhost_document_pages(document)),
                        Maybe(sdwhost_document_words(document)),
                        Maybe(sdwhost_document_characters(document))};
    for (size_t i = 0; i < sdwhost_document_paragraph_count(document); ++i) {
        const char *text = sdwhost_document_paragraph(document, i, &length);
        model.paragraphs.push_back(Str(text, length));
    }
    for (size_t i = 0; i < sdwhost_document_page_style_paragraph_count(document); ++i) {
        const char *text = sdwhost_document_page_style_paragraph(document, i, &length);
        model.pageStyleParagraphs.push_back(Str(text, length));
    }
    for (size_t i = 0; i < sdwhost_document_span_count(document); ++i) {
        const sdwhost_span *handle = sdwhost_document_span(document, i);
        // Filled by position; the owner, the reference kind and the paragraphs start empty and are
        // set below from accessors of their own. A part other than the body is read as page
        // styles.
        sdwhost::Span span{sdwhost_span_tag_id(handle),
                           sdwhost_span_part(handle) == SDWHOST_PART_BODY
                               ? sdwhost::DocumentPart::Body
                               : sdwhost::DocumentPart::PageStyles,
                           std::nullopt,
                           std::nullopt,
                           sdwhost_span_closed_by_host(handle) == 1,
                           {}};
        // Asked for separately, so a span without an owner stays apart from one whose owner has
        // zeros for values.
        if (sdwhost_span_has_object(handle)) {
            sdwhost::OwnerObject owner{
                sdwhost_span_object_id(handle), sdwhost_span_object_kind(handle), {}};
            // Copies the full number of fields the interface declares, so that the comparison
            // covers the whole array.
            for (size_t field = 0; field < SDWHOST_OBJECT_FIELDS; ++field)
                owner.info[field] = sdwhost_span_object_field(handle, field);
            span.owner = owner;
        }
        // A kind of 0 means that the span has no reference and leaves the optional empty.
        if (uint32_t kind = sdwhost_span_reference_kind(handle)) span.referenceKind = kind;
        uint64_t paragraph = 0, offset = 0;
        // The two outputs are used only when the call reports an anchor.
        if (sdwhost_span_anchor(handle, &paragraph, &offset))
            span.anchor = sdwhost::Anchor{paragraph, offset};
        // A comment span gets its record even when author and date are both missing, because the
        // comparison looks at whether the record exists before it looks inside.
        if (span.owner && span.owner->kind == VW_OBJECT_COMMENT)
            span.comment = sdwhost::CommentInfo{Maybe(sdwhost_span_comment_author(handle)),
                                                Maybe(sdwhost_span_comment_date(handle))};
        for (size_t p = 0; p < sdwhost_span_paragraph_count(handle); ++p) {
            const char *text = sdwhost_span_paragraph(handle, p, &length);
            span.paragraphs.push_back(Str(text, length));
        }
        model.spans.push_back(span);
    }
    model.characters = sdwhost_document_character_count(document);
    model.unmappedBytes = sdwhost_document_unmapped_byte_count(document);
    model.nonByteCodes = sdwhost_document_wide_code_count(document);
    // Narrowed because the model keeps this count in 32 bits.
    model.recordErrors = static_cast<uint32_t>(sdwhost_document_record_error_count(document));
    return model;
}

// The counts are compared with ASSERT because the loops index both sides. A failed ASSERT leaves
// only this function; the test that called it goes on, and a SCOPED_TRACE there names the
// document.
void ExpectSameModel(const sdwhost::DocumentModel &got, const sdwhost::DocumentModel &want) {
    ASSERT_EQ(got.properties.size(), want.properties.size());
    for (size_t i = 0; i < want.properties.size(); ++i) {
        EXPECT_EQ(got.properties[i].id, want.properties[i].id);
        EXPECT_EQ(got.properties[i].name, want.properties[i].name);
        EXPECT_EQ(got.properties[i].value, want.properties[i].value);
    }
    ASSERT_EQ(got.versions.size(), want.versions.size());
    for (size_t i = 0; i < want.versions.size(); ++i) {
        EXPECT_EQ(got.versions[i].text, want.versions[i].text);
        EXPECT_EQ(got.versions[i].comment, want.versions[i].comment);
        EXPECT_EQ(got.versions[i].date, want.versions[i].date);
        EXPECT_EQ(got.versions[i].author, want.versions[i].author);
        EXPECT_EQ(got.versions[i].dateTime, want.versions[i].dateTime);
    }
    const sdwhost::Metadata &a = got.metadata, &b = want.metadata;
    EXPECT_EQ(a.creationDate, b.creationDate);
    EXPECT_EQ(a.changeDate, b.changeDate);
    EXPECT_EQ(a.printDate, b.printDate);
    EXPECT_EQ(a.printedBy, b.printedBy);
    EXPECT_EQ(a.editingDuration, b.editingDuration);
    EXPECT_EQ(a.templateName, b.templateName);
    EXPECT_EQ(a.templateFile, b.templateFile);
    EXPECT_EQ(a.templateDate, b.templateDate);
    ASSERT_EQ(a.userFields.size(), b.userFields.size());
    for (size_t i = 0; i < b.userFields.size(); ++i) {
        EXPECT_EQ(a.userFields[i].name, b.userFields[i].name);
        EXPECT_EQ(a.userFields[i].value, b.userFields[i].value);
    }
    EXPECT_EQ(got.statistics.pages, want.statistics.pages);
    EXPECT_EQ(got.statistics.words, want.statistics.words);
    EXPECT_EQ(got.statistics.characters, want.statistics.characters);
    EXPECT_EQ(got.paragraphs, want.paragraphs);
    EXPECT_EQ(got.pageStyleParagraphs, want.pageStyleParagraphs);
    ASSERT_EQ(got.spans.size(), want.spans.size());
    for (size_t i = 0; i < want.spans.size(); ++i) {
        const sdwhost::Span &a = got.spans[i], &b = want.spans[i];
        EXPECT_EQ(a.tagId, b.tagId);
        EXPECT_EQ(a.part, b.part);
        // Optional parts are compared in two steps: first whether both sides have one, then the
        // contents if both do, so a part missing on one side is reported and never read.
        EXPECT_EQ(a.owner.has_value(), b.owner.has_value());
        if (a.owner && b.owner) {
            EXPECT_EQ(a.owner->id, b.owner->id);
            EXPECT_EQ(a.owner->kind, b.owner->kind);
            EXPECT_EQ(a.owner->info, b.owner->info);
        }
        EXPECT_EQ(a.referenceKind, b.referenceKind);
        EXPECT_EQ(a.closedByHost, b.closedByHost);
        EXPECT_EQ(a.paragraphs, b.paragraphs);
        EXPECT_EQ(a.anchor.has_value(), b.anchor.has_value());
        if (a.anchor && b.anchor) {
            EXPECT_EQ(a.anchor->paragraph, b.anchor->paragraph);
            EXPECT_EQ(a.anchor->offset, b.anchor->offset);
        }
        EXPECT_EQ(a.comment.has_value(), b.comment.has_value());
        if (a.comment && b.comment) {
            EXPECT_EQ(a.comment->author, b.comment->author);
            EXPECT_EQ(a.comment->date, b.comment->date);
        }
    }
    EXPECT_EQ(got.characters, want.characters);
    EXPECT_EQ(got.unmappedBytes, want.unmappedBytes);
    EXPECT_EQ(got.nonByteCodes, want.nonByteCodes);
    EXPECT_EQ(got.recordErrors, want.recordErrors);
}

// The host's own conversion of a file, with the set the document names, as
// sdwcat makes it: with extended delivery or without.
sdwhost::ConversionResult HostConversion(const std::string &path, bool extended = false) {
    // The settings keep only a pointer to the sets, so they live in a static that is built on the
    // first call and shared by later ones.
    static const sdwhost::DocumentCharsets charsets;
    sdwhost::ConversionSettings settings;
    settings.documentCharsets = &charsets;
    // Both switches follow the flag together with the filter option below; the three make up
    // extended delivery on the host's side.
    settings.ownBodyText = extended;
    settings.readSideStorage = extended;
    // The option is written for "off" as well as "on", so that an extended call does not leave it
    // on for a plain one after it. It has to be set before ConvertFile starts the filter.
    uint32_t on = extended ? 1 : 0;
    UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, &on, sizeof on);
    return sdwhost::ConvertFile(path, settings);
}

class TempDir {
public:
    TempDir() {
        // A writable array, since mkdtemp puts the chosen name in place of the X's.
        char pattern[] = "/tmp/sdwhost-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string Write(const std::string &name, const Bytes &bytes) const {
        std::string path = path_ + "/" + name;
        sdwfixture::WriteBytes(path, bytes);
        return path;
    }

private:
    std::string path_;
};

Bytes LetterBytes() {
    return sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter()));
}

// istreambuf_iterator takes the raw bytes and skips no white space. A file that cannot be opened
// gives an empty vector.
Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The sample letter and every corpus document.
std::vector<std::string> Documents(const TempDir &dir) {
    // The letter always comes first, so tests that loop over this list check at least one document
    // when there is no corpus.
    std::vector<std::string> paths{dir.Write("letter.sdw", LetterBytes())};
    for (const std::string &path : sdwcattest::CorpusFiles()) paths.push_back(path);
    return paths;
}

// ---------------------------------------------------------------------------
// The model.

TEST(HostLibraryTest, ModelIsTheHostsOwnForEveryDocumentAndSource) {
    // The host's conversion is the measure for three results of the same document: from its path,
    // from its bytes in memory and from a descriptor. They have to agree in charset, warnings and
    // model.
    TempDir dir;
    for (const std::string &path : Documents(dir)) {
        SCOPED_TRACE(path);
        sdwhost::ConversionResult want = HostConversion(path);
        // Ends the test here, since a model of a failed conversion would be nothing to compare
        // with.
        ASSERT_TRUE(want.Converted());
        Bytes bytes = ReadFile(path);

        sdwhost_result *raw = nullptr;
        // Null options ask for the defaults. Null events leave the text in the model, which
        // ReadBack needs.
        ASSERT_EQ(sdwhost_convert_path(path.c_str(), nullptr, nullptr, nullptr, &raw), SDWHOST_OK);
        // Owned at once, so raw is free for the next call and an ASSERT that ends the test leaks
        // nothing.
        ResultPtr fromPath(raw);
        ASSERT_EQ(
            sdwhost_convert_memory(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, &raw),
            SDWHOST_OK);
        ResultPtr fromMemory(raw);
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(sdwhost_convert_fd(fd, nullptr, nullptr, nullptr, &raw), SDWHOST_OK);
        // The descriptor stays the caller's to close. It is closed before the result is read, so
        // the model cannot depend on it.
        close(fd);
        ResultPtr fromFd(raw);

        for (const sdwhost_result *result : {fromPath.get(), fromMemory.get(), fromFd.get()}) {
            EXPECT_EQ(sdwhost_result_status(result), SDWHOST_OK);
            // A successful result has an empty message, not a null one.
            EXPECT_STREQ(sdwhost_result_message(result), "");
            EXPECT_EQ(sdwhost_result_charset(result), want.charset);
            std::vector<std::string> warnings;
            for (size_t i = 0; i < sdwhost_result_warning_count(result); ++i)
                warnings.push_back(sdwhost_result_warning(result, i));
            EXPECT_EQ(warnings, want.warnings);
            // The index after the last warning gives null.
            EXPECT_EQ(sdwhost_result_warning(result, warnings.size()), nullptr);
            ExpectSameModel(ReadBack(sdwhost_result_document(result)), want.model);
        }
    }
}

TEST(HostLibraryTest, ExtendedDeliveryModelIsTheHostsOwn) {
    TempDir dir;
    OptionsPtr extended = Options();
    ASSERT_EQ(sdwhost_options_set_extended(extended.get(), 1), SDWHOST_OK);
    // Counted over all documents, because equal models prove little if both sides lack the stamps
    // and anchors.
    size_t stamps = 0, anchors = 0;
    for (const std::string &path : Documents(dir)) {
        SCOPED_TRACE(path);
        sdwhost::ConversionResult want = HostConversion(path, true);
        ASSERT_TRUE(want.Converted());
        sdwhost_result *raw = nullptr;
        ASSERT_EQ(sdwhost_convert_path(path.c_str(), extended.get(), nullptr, nullptr, &raw),
                  SDWHOST_OK);
        ResultPtr result(raw);
        const sdwhost_document *document = sdwhost_result_document(raw);
        ExpectSameModel(ReadBack(document), want.model);
        stamps += sdwhost_document_metadata(document, "creationStamp") != nullptr;
        // Called with null outputs, the anchor function only tells whether there is an anchor, as
        // 1 or 0, and these add up.
        for (size_t i = 0; i < sdwhost_document_span_count(document); ++i)
            anchors += sdwhost_span_anchor(sdwhost_document_span(document, i), nullptr, nullptr);
        EXPECT_EQ(sdwhost_document_metadata(document, "creationDate"), nullptr);  // not an item
    }
    EXPECT_GT(stamps, 0u);
    // The letter alone is enough for a stamp, while anchors are asked for only when there are
    // corpus documents.
    if (!sdwcattest::CorpusFiles().empty()) EXPECT_GT(anchors, 0u);

    // Without extended delivery there is none of it.
    std::string letter = dir.Write("plain.sdw", LetterBytes());
    sdwhost_result *raw = nullptr;
    ASSERT_EQ(sdwhost_convert_path(letter.c_str(), nullptr, nullptr, nullptr, &raw), SDWHOST_OK);
    ResultPtr plain(raw);
    // Extended items read as null and as a count of 0 in a plain conversion, so a caller sees "not
    // delivered" in the same way as "not in the document".
    EXPECT_EQ(sdwhost_document_metadata(sdwhost_result_document(raw), "creationStamp"), nullptr);
    EXPECT_EQ(sdwhost_document_user_field_count(sdwhost_result_document(raw)), 0u);
}

// A pipe has no length to ask for and cannot be rewound, so the library has to read until the end
// of the stream. The bytes are written from a second thread because a pipe holds a limited amount:
// one thread doing both could block in write with nobody reading.
TEST(HostLibraryTest, DescriptorOfAPipeIsReadToItsEnd) {
    Bytes bytes = LetterBytes();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        size_t at = 0;
        while (at < bytes.size()) {
            // Offers 1000 bytes at most, and moves on by what write reports, which may be less
            // than was offered.
            ssize_t wrote =
                write(ends[1], bytes.data() + at, std::min<size_t>(bytes.size() - at, 1000));
            if (wrote <= 0) break;
            at += static_cast<size_t>(wrote);
        }
        // The reader sees the end of the stream only when the write end is closed; without this
        // the conversion would wait for more bytes.
        close(ends[1]);
    });
    sdwhost_result *raw = nullptr;
    sdwhost_status status = sdwhost_convert_fd(ends[0], nullptr, nullptr, nullptr, &raw);
    // Joined before the read end is closed, since writing to a pipe that has no reader raises
    // SIGPIPE.
    writer.join();
    close(ends[0]);
    ResultPtr result(raw);
    ASSERT_EQ(status, SDWHOST_OK) << sdwhost_result_message(raw);
    const sdwhost_document *document = sdwhost_result_document(raw);
    EXPECT_EQ(ReadBack(document).paragraphs, sdwfixture::SampleLetter().paragraphs);
}

// ---------------------------------------------------------------------------
// Failures.

// The sample letter's storage without one of its streams.
Bytes Without(const std::string &name) {
    std::vector<sdwfixture::NamedStream> streams = sdwfixture::Streams(sdwfixture::SampleLetter());
    // A name that matches no stream removes nothing and gives back the intact letter, so the
    // spelling has to be exact.
    std::erase_if(streams,
                  [&](const sdwfixture::NamedStream &stream) { return stream.name == name; });
    return sdwfixture::BuildOle2(streams);
}

// The filter refuses a storage without its page styles; the host serves an
// empty stream in their place and the document converts.
TEST(HostLibraryTest, MissingSideStreamIsSalvaged) {
    TempDir dir;
    std::string path = dir.Write("salvaged.sdw", Without("SwPageStyleSheets"));
    sdwhost_result *raw = nullptr;
    EXPECT_EQ(sdwhost_convert_path(path.c_str(), nullptr, nullptr, nullptr, &raw), SDWHOST_OK);
    ResultPtr result(raw);
    // The status alone could hide an empty result, so the document is asked for too.
    EXPECT_NE(sdwhost_result_document(raw), nullptr);
}

TEST(HostLibraryTest, EachFailureHasItsStatusAndMessage) {
    TempDir dir;
    Bytes letter = LetterBytes();
    // 600 bytes keep the 512-byte header with its signature and lose nearly all the sectors it
    // refers to, so the file is taken for a compound file, but a damaged one.
    Bytes cut(letter.begin(), letter.begin() + 600);
    struct Case {
        const char *name;
        std::optional<Bytes> bytes;  // nullopt: no such file
        sdwhost_status status;
        // Only a part of the message, looked for inside the whole text, so wording around it may
        // change.
        const char *message;
    } cases[] = {
        {"missing.sdw", std::nullopt, SDWHOST_ERROR_READ, "no such file"},
        {".", std::nullopt, SDWHOST_ERROR_READ, "directory"},
        {"empty.sdw", Bytes{}, SDWHOST_ERROR_NOT_COMPOUND_FILE, "empty file"},
        {"text.sdw", Bytes{'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0, 0},
         SDWHOST_ERROR_NOT_COMPOUND_FILE, "not an OLE2 compound file"},
        {"cut.sdw", cut, SDWHOST_ERROR_DAMAGED_FILE, "damaged OLE2 compound file"},
        {"other.sdw", sdwfixture::BuildOle2({{"WordDocument", Bytes(100, 1)}}),
         SDWHOST_ERROR_NOT_WRITER_DOCUMENT, "no StarWriterDocument stream"},
        {"damaged.sdw",
         sdwfixture::DamageDirectory(letter, "SfxDocumentInfo",
                                     sdwfixture::DirectoryDamage::InvalidType),
         SDWHOST_ERROR_DAMAGED_FILE, "has an invalid type"},
    };
    for (const Case &c : cases) {
        // Inputs with bytes are written to disk, "." is passed as it stands and names the current
        // directory, and the rest go below a folder that does not exist.
        SCOPED_TRACE(c.name);
        std::string path = c.bytes                      ? dir.Write(c.name, *c.bytes)
                           : std::string(c.name) == "." ? std::string(".")
                                                        : "/nonexistent/" + std::string(c.name);
        sdwhost_result *raw = nullptr;
        EXPECT_EQ(sdwhost_convert_path(path.c_str(), nullptr, nullptr, nullptr, &raw), c.status);
        ResultPtr result(raw);
        // A failed conversion still hands back a result, which carries the status and the message
        // but no document.
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(sdwhost_result_status(raw), c.status);
        EXPECT_NE(std::string(sdwhost_result_message(raw)).find(c.message), std::string::npos)
            << sdwhost_result_message(raw);
        if (c.status != SDWHOST_ERROR_REFUSED) {
            EXPECT_EQ(sdwhost_result_document(raw), nullptr);
            // Probing has to give the same status as converting, so a caller can sort out such
            // files beforehand.
            EXPECT_EQ(sdwhost_probe_path(path.c_str()), c.status);
        } else {
            EXPECT_EQ(sdwhost_probe_path(path.c_str()), SDWHOST_OK);  // it is a Writer storage
        }
        // The same bytes once more from memory, this time without a place for a result: the status
        // comes back by itself. Inputs that exist only as a path have no bytes to try.
        if (c.bytes) {
            EXPECT_EQ(sdwhost_convert_memory(c.bytes->data(), c.bytes->size(), nullptr, nullptr,
                                             nullptr, nullptr),
                      c.status);
            EXPECT_EQ(sdwhost_probe_memory(c.bytes->data(), c.bytes->size()),
                      c.status == SDWHOST_ERROR_REFUSED ? SDWHOST_OK : c.status);
        }
        // Shows that the status has a text of its own and does not fall through to the general
        // one.
        EXPECT_STRNE(sdwhost_status_text(c.status), "unknown status");
    }
}

// The mark goes by the file's name and not by its content: the cut letter is marked as .sdw and
// .VOR but not as .000, and the workbook is marked when it is called .sdw. Capitals make no
// difference.
TEST(HostLibraryTest, AFailedFileIsMarkedAsWriterByItsName) {
    TempDir dir;
    Bytes letter = LetterBytes();
    Bytes cut(letter.begin(), letter.begin() + 600);
    Bytes workbook = sdwfixture::BuildOle2({{"Workbook", Bytes(64, 0)}});
    const struct {
        const char *name;
        // A reference, so the rows share the buffers above and these have to outlive the table.
        const Bytes &bytes;
        int marked;
    } cases[] = {
        {"cut.sdw", cut, 1},       {"cut.VOR", cut, 1},       {"RECOVERED.000", cut, 0},
        {"book.sdw", workbook, 1}, {"book.xls", workbook, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write(c.name, c.bytes);
        sdwhost_result *raw = nullptr;
        EXPECT_NE(sdwhost_convert_path(path.c_str(), nullptr, nullptr, nullptr, &raw), SDWHOST_OK);
        ResultPtr result(raw);
        EXPECT_EQ(sdwhost_result_marked_as_writer(raw), c.marked);
    }
    // The mark is for failures: a conversion that succeeds gives 0, here from memory, where there
    // is no name to go by either.
    sdwhost_result *raw = nullptr;
    ASSERT_EQ(sdwhost_convert_memory(letter.data(), letter.size(), nullptr, nullptr, nullptr, &raw),
              SDWHOST_OK);
    ResultPtr converted(raw);
    EXPECT_EQ(sdwhost_result_marked_as_writer(raw), 0);
    EXPECT_EQ(sdwhost_result_marked_as_writer(nullptr), 0);
}

TEST(HostLibraryTest, ADocumentReadInPartIsConvertedWithAWarning) {
    WriterDocument document = sdwfixture::SampleLetter();
    // Makes the document's stream long enough that a chain ending early leaves some paragraphs
    // before the break and some behind it.
    for (int i = 0; i < 100; ++i) document.paragraphs.push_back("a paragraph of the long letter");
    Bytes intact = sdwfixture::BuildOle2(sdwfixture::Streams(document));
    Bytes broken =
        sdwfixture::BreakChain(intact, "StarWriterDocument", sdwfixture::ChainBreak::EndsEarly);
    sdwhost_result *raw = nullptr;
    ASSERT_EQ(sdwhost_convert_memory(broken.data(), broken.size(), nullptr, nullptr, nullptr, &raw),
              SDWHOST_OK);
    ResultPtr result(raw);
    // Reading in part counts as success, with SDWHOST_OK, so a caller has to ask this function or
    // look at the warnings to learn that text is missing.
    EXPECT_EQ(sdwhost_result_read_in_part(raw), 1);
    ASSERT_GE(sdwhost_result_warning_count(raw), 1u);
    EXPECT_NE(
        std::string(sdwhost_result_warning(raw, 0)).find("reading StarWriterDocument stopped"),
        std::string::npos)
        << sdwhost_result_warning(raw, 0);
    size_t read = sdwhost_document_paragraph_count(sdwhost_result_document(raw));
    // Both bounds are needed: more than none shows that text was saved, fewer than all shows that
    // the break took effect.
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, document.paragraphs.size());

    // The unbroken storage as a control: no mark and no warning, so both come from the break. The
    // first result stays alive in its own pointer while raw is reused.
    ASSERT_EQ(sdwhost_convert_memory(intact.data(), intact.size(), nullptr, nullptr, nullptr, &raw),
              SDWHOST_OK);
    ResultPtr whole(raw);
    EXPECT_EQ(sdwhost_result_read_in_part(raw), 0);
    EXPECT_EQ(sdwhost_result_warning_count(raw), 0u);
}

TEST(HostLibraryTest, BadArgumentsAreRefusedWithoutAResultOrACrash) {
    // Starts as a pointer that is neither null nor valid, so the check below shows that a refused
    // call sets the output to null and does not leave it untouched.
    sdwhost_result *raw = reinterpret_cast<sdwhost_result *>(1);
    EXPECT_EQ(sdwhost_convert_path(nullptr, nullptr, nullptr, nullptr, &raw),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(raw, nullptr);
    // Null bytes with a length of 5 contradict each other and are refused before anything is read.
    EXPECT_EQ(sdwhost_convert_memory(nullptr, 5, nullptr, nullptr, nullptr, nullptr),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_convert_fd(-1, nullptr, nullptr, nullptr, nullptr),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    // Gives a descriptor number that was valid and is now closed. It passes the argument check
    // that -1 fails, and the error comes from reading, with a result that carries the message.
    int closed[2];
    ASSERT_EQ(pipe(closed), 0);
    close(closed[0]);
    close(closed[1]);
    EXPECT_EQ(sdwhost_convert_fd(closed[0], nullptr, nullptr, nullptr, &raw), SDWHOST_ERROR_READ);
    ResultPtr result(raw);
    EXPECT_NE(std::string(sdwhost_result_message(raw)).find("read error"), std::string::npos);
    // A record with size 0 declares no members and is refused. The empty input would by itself
    // give SDWHOST_ERROR_NOT_COMPOUND_FILE, so the status shows that arguments are checked before
    // the bytes.
    sdwhost_events noSize{};
    EXPECT_EQ(sdwhost_convert_memory("", 0, nullptr, &noSize, nullptr, nullptr),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    // Accessors take null and answer null or 0, so a caller may chain them after a failed
    // conversion.
    EXPECT_EQ(sdwhost_result_document(nullptr), nullptr);
    EXPECT_EQ(sdwhost_document_paragraph_count(nullptr), 0u);
    EXPECT_EQ(sdwhost_span_tag_id(nullptr), 0u);
    EXPECT_EQ(sdwhost_probe_path(nullptr), SDWHOST_ERROR_INVALID_ARGUMENT);
}

// ---------------------------------------------------------------------------
// Options.

TEST(HostLibraryTest, OptionsAreCheckedAndChangeTheConversion) {
    OptionsPtr options = Options();
    EXPECT_EQ(sdwhost_options_set_charset(options.get(), "NO-SUCH-SET"),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_options_set_charset(options.get(), ""), SDWHOST_ERROR_INVALID_ARGUMENT);
    // Known names, but of sets in which one character can take several bytes; they are refused
    // just like an unknown name.
    for (const char *multiByte : {"UTF-8", "UTF-16", "SHIFT_JIS"})
        EXPECT_EQ(sdwhost_options_set_charset(options.get(), multiByte),
                  SDWHOST_ERROR_INVALID_ARGUMENT)
            << multiByte;
    // 0 and 65537 are refused, while 1 and 64 are accepted further down.
    EXPECT_EQ(sdwhost_options_set_buffer_kib(options.get(), 0), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_options_set_buffer_kib(options.get(), 65537), SDWHOST_ERROR_INVALID_ARGUMENT);
    // Switches take 0 or 1; another number is refused and not read as "on".
    EXPECT_EQ(sdwhost_options_set_page_styles(options.get(), 2), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_options_set_extended(options.get(), -1), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_options_set_charset(nullptr, "auto"), SDWHOST_ERROR_INVALID_ARGUMENT);

    WriterDocument document = sdwfixture::SampleLetter();
    // The byte 0xE9 is an e with acute accent in the document's own set and a small iota in
    // ISO-8859-7, so the resulting text shows which set was used.
    document.paragraphs = {"\xE9t\xE9"};
    Bytes bytes = sdwfixture::BuildOle2(sdwfixture::Streams(document));
    struct Case {
        const char *charset;
        int pageStyles;
        uint32_t kib;
        const char *text;
        // Two spans with page styles and none without, so the spans of this document all come with
        // its page styles.
        size_t spans;
    } cases[] = {
        {"auto", 1, 2, "\u00E9t\u00E9", 2},
        {"ISO-8859-7", 1, 2, "\u03B9t\u03B9", 2},
        {"auto", 0, 1, "\u00E9t\u00E9", 0},
        {"auto", 1, 64, "\u00E9t\u00E9", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset + std::to_string(c.pageStyles) + " " + std::to_string(c.kib));
        // Fresh options for each case, so that no setting carries over from the one before.
        OptionsPtr set = Options();
        ASSERT_EQ(sdwhost_options_set_charset(set.get(), c.charset), SDWHOST_OK);
        ASSERT_EQ(sdwhost_options_set_page_styles(set.get(), c.pageStyles), SDWHOST_OK);
        ASSERT_EQ(sdwhost_options_set_buffer_kib(set.get(), c.kib), SDWHOST_OK);
        sdwhost_result *raw = nullptr;
        ASSERT_EQ(
            sdwhost_convert_memory(bytes.data(), bytes.size(), set.get(), nullptr, nullptr, &raw),
            SDWHOST_OK);
        ResultPtr result(raw);
        sdwhost::DocumentModel model = ReadBack(sdwhost_result_document(raw));
        // The buffer size varies between 1, 2 and 64 KiB over the cases, and the text has to come
        // out the same.
        EXPECT_EQ(model.paragraphs, std::vector<std::string>{c.text});
        EXPECT_EQ(model.spans.size(), c.spans);
        if (!c.pageStyles) EXPECT_TRUE(model.pageStyleParagraphs.empty());
    }
}

// ---------------------------------------------------------------------------
// Events.

// What the callbacks saw, with the spans' paragraphs gathered per span.
struct Seen {
    std::vector<std::string> properties;  // "name=value"
    std::vector<std::string> body;
    std::vector<std::string> pageStyles;
    // Keeps the sequence across kinds of event, which the separate lists lose.
    std::vector<std::string> order;  // "paragraph", "begin N", "end N"
    // Keyed by tag id, so spans with the same id would run together here; the comparison with the
    // model relies on ids that differ within a document.
    std::map<uint32_t, std::vector<std::string>> spanText;
    std::vector<std::string> warnings;
    // A negative value never stops. Only body paragraphs are counted, though the check is made
    // after any paragraph.
    int stopAfterParagraphs = -1;
};

Seen &Of(void *user) { return *static_cast<Seen *>(user); }

// The callbacks find their recorder through the user pointer, so one record serves any number of
// conversions. A return of 0 lets the conversion go on and another value stops it.
sdwhost_events Recorder() {
    sdwhost_events events{};
    events.size = sizeof events;
    events.property = [](void *user, const char *name, uint32_t, const char *value, size_t length) {
        Of(user).properties.push_back(std::string(name) + "=" + std::string(value, length));
        return 0;
    };
    events.paragraph = [](void *user, sdwhost_part part, const char *text, size_t length) {
        Seen &seen = Of(user);
        (part == SDWHOST_PART_BODY ? seen.body : seen.pageStyles)
            .push_back(std::string(text, length));
        seen.order.push_back("paragraph");
        // Checked after the paragraph was stored, so with 2 the second body paragraph is still
        // recorded and then asks for the stop.
        return seen.stopAfterParagraphs >= 0 &&
                       static_cast<int>(seen.body.size()) >= seen.stopAfterParagraphs
                   ? 1
                   : 0;
    };
    events.span_begin = [](void *user, const sdwhost_span *span) {
        Of(user).order.push_back("begin " + std::to_string(sdwhost_span_tag_id(span)));
        return 0;
    };
    // Text inside a span goes to the span's own list and leaves no entry in order.
    events.span_paragraph = [](void *user, const sdwhost_span *span, const char *text,
                               size_t length) {
        Of(user).spanText[sdwhost_span_tag_id(span)].push_back(std::string(text, length));
        return 0;
    };
    events.span_end = [](void *user, const sdwhost_span *span) {
        Of(user).order.push_back("end " + std::to_string(sdwhost_span_tag_id(span)));
        return 0;
    };
    events.warning = [](void *user, const char *message) {
        Of(user).warnings.push_back(message);
        return 0;
    };
    return events;
}

TEST(HostLibraryTest, EventsAddUpToTheModel) {
    TempDir dir;
    sdwhost_events events = Recorder();
    for (const std::string &path : Documents(dir)) {
        SCOPED_TRACE(path);
        // A separate host conversion is needed as the measure, because the one with events keeps
        // no paragraphs to compare with.
        sdwhost::ConversionResult want = HostConversion(path);
        Seen seen;
        sdwhost_result *raw = nullptr;
        ASSERT_EQ(sdwhost_convert_path(path.c_str(), nullptr, &events, &seen, &raw), SDWHOST_OK);
        ResultPtr result(raw);

        EXPECT_EQ(seen.body, want.model.paragraphs);
        EXPECT_EQ(seen.pageStyles, want.model.pageStyleParagraphs);
        EXPECT_EQ(seen.warnings, want.warnings);
        // Walks the delivered properties in step with the model's, so the order counts too. at()
        // throws when there are fewer events than properties.
        size_t names = 0;
        for (const sdwhost::Property &property : want.model.properties)
            EXPECT_EQ(seen.properties.at(names++), property.name + "=" + property.value);
        // Beginnings and ends are counted apart, and both have to equal the number of spans, so
        // none is left open.
        size_t begins = 0, ends = 0;
        for (const std::string &step : seen.order) {
            begins += step.starts_with("begin ");
            ends += step.starts_with("end ");
        }
        EXPECT_EQ(begins, want.model.spans.size());
        EXPECT_EQ(ends, want.model.spans.size());
        for (const sdwhost::Span &span : want.model.spans) {
            std::vector<std::string> empty;
            // A span without text sends no paragraph event and has no entry, which is the same as
            // an empty list in the model.
            auto found = seen.spanText.find(span.tagId);
            EXPECT_EQ(found == seen.spanText.end() ? empty : found->second, span.paragraphs);
        }
        // With events the model keeps no body text.
        const sdwhost_document *document = sdwhost_result_document(raw);
        EXPECT_EQ(sdwhost_document_paragraph_count(document), 0u);
        // Properties are delivered as events and kept in the model as well, unlike the text.
        EXPECT_EQ(sdwhost_document_property_count(document), want.model.properties.size());
    }
}

TEST(HostLibraryTest, ExtendedEventsAddUpToTheModel) {
    TempDir dir;
    OptionsPtr extended = Options();
    ASSERT_EQ(sdwhost_options_set_extended(extended.get(), 1), SDWHOST_OK);
    sdwhost_events events = Recorder();
    for (const std::string &path : Documents(dir)) {
        SCOPED_TRACE(path);
        sdwhost_result *raw = nullptr;
        // The first of two conversions: without events it keeps the text in the model, to measure
        // the second one by.
        ASSERT_EQ(sdwhost_convert_path(path.c_str(), extended.get(), nullptr, nullptr, &raw),
                  SDWHOST_OK);
        ResultPtr model(raw);
        const sdwhost_document *document = sdwhost_result_document(raw);
        Seen seen;
        // No result is asked for; the events are then the only way the content comes out.
        ASSERT_EQ(sdwhost_convert_path(path.c_str(), extended.get(), &events, &seen, nullptr),
                  SDWHOST_OK);
        EXPECT_EQ(seen.body, ReadBack(document).paragraphs);
        for (const char *name : {"creationStamp", "changeStamp", "printStamp", "editingDuration"}) {
            const char *value = sdwhost_document_metadata(document, name);
            // For an item the document lacks, the search is for "name=" with nothing behind it.
            // Finding it would mean that an event came for a missing value, so delivery has to go
            // exactly with the value being there.
            bool delivered =
                std::find(seen.properties.begin(), seen.properties.end(),
                          std::string(name) + "=" + (value ? value : "")) != seen.properties.end();
            EXPECT_EQ(delivered, value != nullptr) << name;
        }
        // Each user field is counted by the event for its name, and that count has to match the
        // model's.
        size_t names =
            std::count_if(seen.properties.begin(), seen.properties.end(),
                          [](const std::string &p) { return p.starts_with("userFieldName="); });
        EXPECT_EQ(names, sdwhost_document_user_field_count(document));
    }
}

// The size tells the library how much of the record the caller knows. The later members are still
// filled in here, so if the library called one of them in spite of the size, its entry would show
// up in spanText or order.
TEST(HostLibraryTest, OlderEventsRecordWithoutTheLaterMembersIsHonoured) {
    Bytes bytes = LetterBytes();
    sdwhost_events events = Recorder();
    events.size = offsetof(sdwhost_events, span_begin);  // property and paragraph only
    Seen seen;
    ASSERT_EQ(sdwhost_convert_memory(bytes.data(), bytes.size(), nullptr, &events, &seen, nullptr),
              SDWHOST_OK);
    EXPECT_EQ(seen.body, sdwfixture::SampleLetter().paragraphs);
    EXPECT_TRUE(seen.spanText.empty());
    for (const std::string &step : seen.order) EXPECT_EQ(step, "paragraph");
}

TEST(HostLibraryTest, ACallbackStopsTheConversion) {
    WriterDocument document = sdwfixture::SampleLetter();
    // Far more paragraphs than the largest stop at 100, so the conversion is still under way when
    // it is asked to stop.
    document.paragraphs.assign(500, "a paragraph");
    Bytes bytes = sdwfixture::BuildOle2(sdwfixture::Streams(document));
    sdwhost_events events = Recorder();
    for (int stopAt : {1, 2, 100}) {
        SCOPED_TRACE(stopAt);
        Seen seen;
        seen.stopAfterParagraphs = stopAt;
        sdwhost_result *raw = nullptr;
        EXPECT_EQ(sdwhost_convert_memory(bytes.data(), bytes.size(), nullptr, &events, &seen, &raw),
                  SDWHOST_ERROR_STOPPED);
        ResultPtr result(raw);
        // Exactly as many as asked for: text that was already read but not yet delivered must not
        // follow the stop.
        EXPECT_EQ(seen.body.size(), static_cast<size_t>(stopAt));
        EXPECT_TRUE(seen.warnings.empty());
        // Stopping is a status of its own, with a result and a message, and leaves no warning
        // behind.
        EXPECT_STREQ(sdwhost_result_message(raw), "stopped by a callback");
    }
}

// ---------------------------------------------------------------------------
// Threads.

TEST(HostLibraryTest, ThreadsWithDifferentSettingsConvertAtOnceAsAlone) {
    WriterDocument document = sdwfixture::SampleLetter();
    // The added text comes to more than 3000 bytes, more than a buffer of 1 KiB holds at once.
    for (int i = 0; i < 300; ++i) document.paragraphs.push_back("paragraph " + std::to_string(i));
    Bytes bytes = sdwfixture::BuildOle2(sdwfixture::Streams(document));
    sdwhost_result *raw = nullptr;
    // Converted before a thread starts; this text is what the threads' results are measured by.
    ASSERT_EQ(sdwhost_convert_memory(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, &raw),
              SDWHOST_OK);
    ResultPtr alone(raw);
    const sdwhost::DocumentModel want = ReadBack(sdwhost_result_document(raw));

    OptionsPtr small = Options(), large = Options(), extended = Options();
    sdwhost_options_set_buffer_kib(small.get(), 1);
    sdwhost_options_set_buffer_kib(large.get(), 64);
    // Sets the switch to 0 explicitly, so these options have to give the same text as null ones.
    sdwhost_options_set_extended(extended.get(), 0);
    // Read by all threads at once and changed by none after this point; the options have to
    // outlive the joins below.
    const sdwhost_options *each[] = {nullptr, small.get(), large.get(), extended.get()};
    std::vector<std::thread> threads;
    // A slot for each thread, so they count without a lock. The vector must not grow while they
    // run.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes settings (t + round) % 4: thread 0 begins with null and goes on to
            // small, thread 1 begins with small. Neighbouring threads thus differ in a given
            // round, and 8 * 20 = 160 conversions are made.
            for (int round = 0; round < 20; ++round) {
                sdwhost_result *mine = nullptr;
                if (sdwhost_convert_memory(bytes.data(), bytes.size(), each[(t + round) % 4],
                                           nullptr, nullptr, &mine) != SDWHOST_OK)
                    ++failures[t];
                else if (ReadBack(sdwhost_result_document(mine)).paragraphs != want.paragraphs)
                    ++failures[t];
                // Freed in every round, also after a mismatch, as mine is declared anew each time.
                sdwhost_result_free(mine);
            }
        });
    // The counts are read only after the joins, which makes the threads' last writes visible here.
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

// A callback may start a conversion inside the one that called it, provided that both use the same
// filter settings. The two runs differ only in the options of the inner conversion.
TEST(HostLibraryTest, ConversionFromACallbackNeedsTheSameFilterSettings) {
    struct Nested {
        Bytes bytes;
        // Borrowed, for the inner conversions only; null gives them the same defaults as the outer
        // one.
        sdwhost_options *options;
        std::vector<sdwhost_status> statuses;
    };
    Nested nested{LetterBytes(), nullptr, {}};
    OptionsPtr other = Options();
    // A buffer size other than the default, which is enough to make the settings differ.
    sdwhost_options_set_buffer_kib(other.get(), 8);
    sdwhost_events events{};
    events.size = sizeof events;
    events.paragraph = [](void *user, sdwhost_part part, const char *, size_t) {
        Nested &n = *static_cast<Nested *>(user);
        // Limits the inner conversions to two, on body paragraphs. They are given no events, so
        // they cannot call back in here and nest further.
        if (part == SDWHOST_PART_BODY && n.statuses.size() < 2)
            n.statuses.push_back(sdwhost_convert_memory(n.bytes.data(), n.bytes.size(), n.options,
                                                        nullptr, nullptr, nullptr));
        return 0;
    };
    ASSERT_EQ(sdwhost_convert_memory(nested.bytes.data(), nested.bytes.size(), nullptr, &events,
                                     &nested, nullptr),
              SDWHOST_OK);
    EXPECT_EQ(nested.statuses, (std::vector<sdwhost_status>{SDWHOST_OK, SDWHOST_OK}));
    // Emptied so that the limit of two opens again for the second run.
    nested.statuses.clear();
    nested.options = other.get();
    // The refusal goes to the inner call alone; the outer conversion carries on and ends with
    // SDWHOST_OK.
    ASSERT_EQ(sdwhost_convert_memory(nested.bytes.data(), nested.bytes.size(), nullptr, &events,
                                     &nested, nullptr),
              SDWHOST_OK);
    EXPECT_EQ(nested.statuses, (std::vector<sdwhost_status>{SDWHOST_ERROR_INVALID_ARGUMENT,
                                                            SDWHOST_ERROR_INVALID_ARGUMENT}));
}

}  // namespace
