// SPDX-License-Identifier: MIT
// make_trace_documents: writes the synthetic documents whose call traces the
// test host must reproduce, as OLE2 files, into the folder named on the
// command line: the sample letter and documents that take the filter through
// every record kind, the refusals, streams that end early, bytes above 127,
// a frame table, and bodies long enough for every read buffer size to refill
// many times.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "tests/support/record_builder.h"
#include "tests/support/sample_bodies.h"

namespace {

using sdwfixture::Bytes;
using sdwfixture::NamedStream;
using sdwfixture::WriterDocument;
using sdwtest::RecordBuilder;

constexpr const char *kBody = "StarWriterDocument";
constexpr const char *kPageStyles = "SwPageStyleSheets";
constexpr const char *kDocumentInfo = "SfxDocumentInfo";
constexpr const char *kVersions = "VersionList";

std::vector<NamedStream> Replace(std::vector<NamedStream> streams, const std::string &name,
                                 std::optional<Bytes> bytes) {
    std::erase_if(streams, [&](const NamedStream &s) { return s.name == name; });
    if (bytes) streams.push_back({name, *bytes});
    return streams;
}

Bytes Cut(Bytes bytes, size_t keep) {
    if (keep < bytes.size()) bytes.resize(keep);
    return bytes;
}

Bytes TwoObjectPageStyles(int repeat) {
    RecordBuilder b;
    b.StreamHeader();
    for (int i = 0; i < repeat; ++i) {
        b.BeginAttribute(sdwtest::kObjectAttribute14Id)
            .U8(0)
            .Text("Header " + std::to_string(i))
            .End();
        b.BeginAttribute(sdwtest::kObjectAttribute22Id)
            .U8(0)
            .Text("Footer\t" + std::to_string(i))
            .End();
    }
    b.EndRecord();
    return b.Build();
}

// A body of many paragraphs of varying length, one of them longer than the
// smallest buffer, so every buffer size ends inside records and runs.
Bytes LongBody(int paragraphs) {
    RecordBuilder b;
    b.StreamHeader();
    b.Raw(sdwtest::BuildStatisticsRecord({.pages = 40, .words = 9000, .characters = 60000}));
    for (int i = 0; i < paragraphs; ++i) {
        std::string text = "Paragraph " + std::to_string(i) + ":";
        for (int k = 0; k < i % 37; ++k) text += " word";
        if (i % 11 == 0) text += "\tcolumn";
        if (i == paragraphs / 2) text.append(5000, 'x');
        b.Text(text);
        if (i % 50 == 7) b.Repeat(1);
    }
    b.EndRecord();
    return b.Build();
}

// Bytes above 127, a dropped 255 and control bytes, in the body and in the
// properties.
WriterDocument HighBytes() {
    WriterDocument document;
    const std::string bytes = "\xE9t\xE9 \x80 \xFF\x01\x7F end";
    document.info.title = {bytes};
    document.info.comment = {"\xA9 1999"};
    document.paragraphs = {bytes, "\xC4\xD6\xDC\xE4\xF6\xFC\xDF", ""};
    document.header = "\xA7 1";
    return document;
}

WriterDocument Versions() {
    WriterDocument document;
    document.versions = sdwtest::VersionListFields{
        .entries = {{.text = "", .comment = "only a comment", .date = 0},
                    {.text = "v2", .comment = "", .date = 20010203},
                    {.text = "v3", .comment = "c3", .date = 0},
                    {.text = "v4", .comment = "bad date", .date = 20011399}}};
    document.paragraphs = {"versions"};
    return document;
}

// Properties that are empty, or dates and times that are not valid.
WriterDocument SparseProperties() {
    WriterDocument document;
    sdwtest::DocumentInfoFields &info = document.info;
    info.created = info.changed = {{""}, 0, 0};
    info.printed = {{"P"}, 19991232, 25000000};
    info.title = info.subject = {""};
    for (auto &field : info.user) field.value = {""};
    info.editingTime = 10600000;
    info.revision = 0;
    document.paragraphs = {"sparse"};
    return document;
}

struct Sample {
    const char *name;
    std::vector<NamedStream> streams;
};

std::vector<Sample> Samples() {
    const WriterDocument letter = sdwfixture::SampleLetter();
    const std::vector<NamedStream> letterStreams = sdwfixture::Streams(letter);
    WriterDocument plain;
    plain.paragraphs = {"Hi"};
    WriterDocument noVersions = letter;
    noVersions.versions.reset();
    WriterDocument empty;
    std::vector<NamedStream> everyKind = sdwfixture::Streams(plain);
    everyKind = Replace(everyKind, kBody, sdwtest::EveryRecordKindBody());
    everyKind = Replace(everyKind, kPageStyles, TwoObjectPageStyles(2));
    std::vector<NamedStream> longDocument =
        Replace(sdwfixture::Streams(letter), kBody, LongBody(4000));
    longDocument = Replace(longDocument, kPageStyles, TwoObjectPageStyles(300));
    const Bytes letterBody = sdwfixture::BodyStream(letter);
    // A frame table and footnotes at known places, with the letter's
    // document information and versions: what extended delivery adds.
    std::vector<NamedStream> frames =
        Replace(letterStreams, kBody, sdwtest::FrameTableBody(sdwtest::kWriter5Lead));
    return {
        {"letter", letterStreams},
        {"plain", sdwfixture::Streams(plain)},
        {"empty-body", sdwfixture::Streams(empty)},
        {"no-versions", sdwfixture::Streams(noVersions)},
        {"versions", sdwfixture::Streams(Versions())},
        {"sparse-properties", sdwfixture::Streams(SparseProperties())},
        {"high-bytes", sdwfixture::Streams(HighBytes())},
        {"every-record-kind", everyKind},
        {"frames", frames},
        {"long", longDocument},
        {"no-document-info", Replace(letterStreams, kDocumentInfo, std::nullopt)},
        {"no-page-styles", Replace(letterStreams, kPageStyles, std::nullopt)},
        {"body-cut-short", Replace(letterStreams, kBody, Cut(letterBody, letterBody.size() / 2))},
        {"body-header-only", Replace(letterStreams, kBody, Cut(letterBody, 5))},
        {"document-info-cut-short",
         Replace(letterStreams, kDocumentInfo, Cut(sdwtest::BuildDocumentInfo(letter.info), 200))},
        {"versions-cut-short",
         Replace(letterStreams, kVersions, Cut(sdwtest::BuildVersionList(*letter.versions), 30))},
        {"page-styles-empty", Replace(letterStreams, kPageStyles, Bytes{})},
    };
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_trace_documents FOLDER\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        for (const Sample &sample : Samples())
            sdwfixture::WriteBytes(
                std::filesystem::path(argv[1]) / (std::string(sample.name) + ".sdw"),
                sdwfixture::BuildOle2(sample.streams));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make_trace_documents: %s\n", error.what());
        return 1;
    }
    return 0;
}
