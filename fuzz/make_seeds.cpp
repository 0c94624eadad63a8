// SPDX-License-Identifier: MIT
// Writes starting inputs for the fuzz targets, made by the project's stream
// builders, into FOLDER/document, FOLDER/reader and FOLDER/style_sheets:
// well-formed documents that use every record kind, the StarOffice 3 and 4
// stream headers, storages that lack a stream, and style sheets.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fuzz/document_input.h"
#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"
#include "tests/support/sample_bodies.h"
#include "tests/support/break_bodies.h"
#include "tests/support/column_bodies.h"
#include "tests/support/emphasis_bodies.h"
#include "tests/support/list_bodies.h"
#include "tests/support/style_sheet_builder.h"
#include "tests/support/table_bodies.h"

namespace {

using sdwfuzz::Bytes;
using sdwtest::RecordBuilder;

Bytes PageStyles(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(0, lead);
    b.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0).Text("Header text").End();
    b.BeginAttribute(sdwtest::kObjectAttribute22Id).U8(0).Text("Footer text").End();
    b.EndRecord();
    return b.Build();
}

void Write(const std::filesystem::path &folder, const std::string &name, const Bytes &bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Control bytes: flags, the two buffer sizes, short read size, points.
struct Variant {
    const char *name;
    uint8_t control[5];
    Bytes answers;
};

const Variant kVariants[] = {
    {"plain", {0x00, 1, 7, 0, 0x00}, {}},
    {"stopping-round-trip", {0x08, 0, 63, 0, 0x01}, {0xFF, 0x55}},
    {"short-wandering-reads", {0x07, 3, 0, 2, 0x00}, {0x0F}},
    {"failing-allocation", {0x10, 1, 1, 0, 0x50}, {}},
};

void WriteDocuments(const std::filesystem::path &folder) {
    const Bytes info = sdwtest::BuildDocumentInfo({});
    sdwtest::VersionListFields versions;
    versions.entries = {sdwtest::VersionEntry{}, sdwtest::VersionEntry{}};
    const Bytes list = sdwtest::BuildVersionList(versions);
    const struct {
        const char *name;
        std::string_view lead;
    } kLeads[] = {{"writer5", sdwtest::kWriter5Lead},
                  {"writer4", sdwtest::kWriter4Lead},
                  {"writer3", sdwtest::kWriter3Lead}};
    for (const auto &lead : kLeads) {
        const std::optional<Bytes> streams[sdwfuzz::kStreamCount] = {
            sdwtest::EveryRecordKindBody(lead.lead), PageStyles(lead.lead), info, list};
        for (const Variant &variant : kVariants)
            Write(folder, std::string(lead.name) + "-" + variant.name,
                  sdwfuzz::JoinDocumentInput(variant.control, streams, variant.answers));
    }
    // Extended delivery over a frame table, footnote anchors and the whole
    // document information, with and without stops at every paragraph.
    const std::optional<Bytes> frames[sdwfuzz::kStreamCount] = {
        sdwtest::FrameTableBody(sdwtest::kWriter5Lead), PageStyles(sdwtest::kWriter5Lead), info,
        list};
    const uint8_t extendedPlain[5] = {0x00, 1, 7, 0x10, 0x00};
    const uint8_t extendedStopping[5] = {0x08, 0, 63, 0x10, 0x01};
    Write(folder, "extended-frames", sdwfuzz::JoinDocumentInput(extendedPlain, frames, {}));
    Write(folder, "extended-frames-stopping",
          sdwfuzz::JoinDocumentInput(extendedStopping, frames, {0xFF, 0x55}));
    Write(folder, "frames-not-extended",
          sdwfuzz::JoinDocumentInput(kVariants[0].control, frames, {}));
    // Extended delivery over nested tables, whole and one paragraph a call.
    const std::optional<Bytes> tables[sdwfuzz::kStreamCount] = {
        sdwtest::TableBody(sdwtest::kWriter5Lead), PageStyles(sdwtest::kWriter5Lead), info, list};
    Write(folder, "extended-tables", sdwfuzz::JoinDocumentInput(extendedPlain, tables, {}));
    Write(folder, "extended-tables-stopping",
          sdwfuzz::JoinDocumentInput(extendedStopping, tables, {0xFF, 0x55}));
    // Extended delivery over a name pool and paragraphs of every kind.
    const std::optional<Bytes> kinds[sdwfuzz::kStreamCount] = {
        sdwtest::ParagraphKindBody(sdwtest::kWriter4Lead), PageStyles(sdwtest::kWriter4Lead), info,
        list};
    Write(folder, "extended-paragraph-kinds", sdwfuzz::JoinDocumentInput(extendedPlain, kinds, {}));
    // Extended delivery over paragraphs set in bold and italic.
    const std::optional<Bytes> emphasis[sdwfuzz::kStreamCount] = {
        sdwtest::EmphasisBody(), PageStyles(sdwtest::kWriter5Lead), info, list};
    Write(folder, "extended-emphasis", sdwfuzz::JoinDocumentInput(extendedPlain, emphasis, {}));
    // Extended delivery over list items: a Writer 3.x text's own rules, and
    // a Writer 5 body with its "SwNumRules".
    const std::optional<Bytes> oldLists[sdwfuzz::kStreamCount] = {
        sdwtest::Writer3ListBody(), PageStyles(sdwtest::kWriter3Lead), info, list};
    Write(folder, "extended-lists-writer3",
          sdwfuzz::JoinDocumentInput(extendedPlain, oldLists, {}));
    const std::optional<Bytes> newLists[sdwfuzz::kStreamCount] = {
        sdwtest::Writer5ListBody(), PageStyles(sdwtest::kWriter5Lead), info, list,
        sdwtest::Writer5NumberingRules()};
    Write(folder, "extended-lists-writer5-stopping",
          sdwfuzz::JoinDocumentInput(extendedStopping, newLists, {0xFF, 0x55}));
    // List items, a heading and emphasis in text frames of the frame table
    // and of a paragraph.
    const std::optional<Bytes> frameLists[sdwfuzz::kStreamCount] = {
        sdwtest::FrameListBody(), PageStyles(sdwtest::kWriter4Lead), info, list};
    Write(folder, "extended-frame-lists-stopping",
          sdwfuzz::JoinDocumentInput(extendedStopping, frameLists, {0xFF, 0x55}));
    // Extended delivery over paragraphs with page and column breaks.
    const std::optional<Bytes> breaks[sdwfuzz::kStreamCount] = {
        sdwtest::BreakBody(), PageStyles(sdwtest::kWriter5Lead), info, list};
    Write(folder, "extended-breaks", sdwfuzz::JoinDocumentInput(extendedPlain, breaks, {}));
    // Extended delivery over tables whose cells span columns.
    const std::optional<Bytes> columns[sdwfuzz::kStreamCount] = {
        sdwtest::ColumnBody(), PageStyles(sdwtest::kWriter5Lead), info, list};
    Write(folder, "extended-columns", sdwfuzz::JoinDocumentInput(extendedPlain, columns, {}));
    Write(folder, "extended-columns-stopping",
          sdwfuzz::JoinDocumentInput(extendedStopping, columns, {0xFF, 0x55}));
    const std::optional<Bytes> sections[sdwfuzz::kStreamCount] = {
        sdwtest::SectionBody(sdwtest::kWriter5Lead, true), PageStyles(sdwtest::kWriter5Lead), info,
        list};
    Write(folder, "extended-sections-stopping",
          sdwfuzz::JoinDocumentInput(extendedStopping, sections, {0xFF, 0x55}));
    // Extended delivery over soft hyphens and line breaks in the body, a
    // frame and a footnote's anchor.
    const std::optional<Bytes> placeholders[sdwfuzz::kStreamCount] = {
        sdwtest::PlaceholderBody(sdwtest::kWriter5Lead), PageStyles(sdwtest::kWriter5Lead), info,
        list};
    Write(folder, "extended-placeholders",
          sdwfuzz::JoinDocumentInput(extendedPlain, placeholders, {}));
    const std::optional<Bytes> comments[sdwfuzz::kStreamCount] = {
        sdwtest::CommentBody(sdwtest::kWriter5Lead), PageStyles(sdwtest::kWriter5Lead), info, list};
    Write(folder, "extended-comments", sdwfuzz::JoinDocumentInput(extendedPlain, comments, {}));
    const std::optional<Bytes> paragraphFrames[sdwfuzz::kStreamCount] = {
        sdwtest::ParagraphFrameBody(sdwtest::kWriter5Lead), PageStyles(sdwtest::kWriter5Lead), info,
        list};
    Write(folder, "extended-paragraph-frames",
          sdwfuzz::JoinDocumentInput(extendedStopping, paragraphFrames, {0xFF, 0x55}));
    Write(folder, "extended-placeholders-stopping",
          sdwfuzz::JoinDocumentInput(extendedStopping, placeholders, {0xFF, 0x55}));
    // Storages that lack a stream: each one left out in turn.
    for (int missing = 0; missing < sdwfuzz::kStreamCount; ++missing) {
        std::optional<Bytes> streams[sdwfuzz::kStreamCount] = {
            sdwtest::EveryRecordKindBody(sdwtest::kWriter5Lead), PageStyles(sdwtest::kWriter5Lead),
            info, list};
        streams[missing].reset();
        Write(folder, std::string("without-") + sdwfuzz::kStreamNames[missing],
              sdwfuzz::JoinDocumentInput(kVariants[0].control, streams, {}));
    }
}

// Reader inputs: buffer, flags, a u16 length, the stream, operations.
void WriteReaderInputs(const std::filesystem::path &folder) {
    const Bytes body = sdwtest::EveryRecordKindBody(sdwtest::kWriter5Lead);
    const Bytes every = {4, 0, 1, 2, 3, 5, 0x10, 0, 6, 7, 0x20, 0, 8, 0xF0, 0xFF, 0, 1, 2};
    const struct {
        const char *name;
        uint8_t buffer, flags;
        Bytes operations;
    } kInputs[] = {
        {"every-operation", 0, 0x00, every},
        {"short-reads", 1, 0x31, every},
        {"wandering-no-64-bit", 0, 0x06, every},
        {"seek-far", 0, 0x00, {7, 0x00, 0x80, 0, 7, 0x10, 0x00, 2, 8, 0xFC, 0xFF, 1}},
        {"record-fails", 0, 0x08, {}},
        {"buffer-fails", 0, 0x80, {}},
    };
    for (const auto &input : kInputs) {
        Bytes out{input.buffer, input.flags, static_cast<uint8_t>(body.size()),
                  static_cast<uint8_t>(body.size() >> 8)};
        out.insert(out.end(), body.begin(), body.end());
        out.insert(out.end(), input.operations.begin(), input.operations.end());
        Write(folder, input.name, out);
    }
}

// Style sheet inputs: flags, then a stream of styles with parents (one
// pair referring to each other), pooled and held items.
void WriteStyleSheetInputs(const std::filesystem::path &folder) {
    const Bytes stream = sdwtest::StyleSheetStream({
        {"Standard", "", 2, {}, 0x0800},
        {"Heading", "Standard", 2, {{0x0F, {8}}}, 0x0809},
        {"Heading 2", "Heading", 2, {{0x0B, {2}}, {0x0E, {1}}}, 0x080B, 1},
        {"Quiet", "Heading", 2, {{0x0F, {5}, true}}},
        {"Strong", "", 1, {{0x0F, {8}}}},
        {"Ping", "Pong", 2, {{0x0B, {2}}}},
        {"Pong", "Ping", 2, {}},
    });
    for (uint8_t flags : {0x00, 0x31, 0x0E}) {
        Bytes input{flags};
        input.insert(input.end(), stream.begin(), stream.end());
        Write(folder, "styles-" + std::to_string(flags), input);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    WriteDocuments(std::filesystem::path(argv[1]) / "document");
    WriteReaderInputs(std::filesystem::path(argv[1]) / "reader");
    WriteStyleSheetInputs(std::filesystem::path(argv[1]) / "style_sheets");
    return 0;
}
