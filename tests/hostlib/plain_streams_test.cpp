// SPDX-License-Identifier: MIT
// A plain compound file's side streams (the summary information, the
// drawing layer) and pictures are read from its bytes, not through libgsf:
// the JSON and the pictures written are the same as for the same document
// read through libgsf, which reads it with one empty stream more (an empty
// stream leaves the whole file to libgsf).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/summary_information.h"
#include "fixtures/writer_document.h"
#include "host/ole_document.h"
#include "sdwhost.h"

namespace {

using sdwfixture::Bytes;
using sdwfixture::NamedStream;

// Runs one made document through the library twice, once as bytes the library can read on its own
// and once with an empty stream added, and expects equal output. DocumentWith assembles the
// streams, BuildOle2 lays them out as a compound file, and Read converts the bytes to JSON and a
// set of picture files. Each table case changes only what lies under EmbeddedPictures. Before any
// comparison the test checks that the two inputs really differ in Plain(), as equal output would
// otherwise prove nothing. The deleters here free the C interface's objects when their unique_ptr
// goes.
struct ResultFree {
    void operator()(sdwhost_result *result) const { sdwhost_result_free(result); }
};
struct OptionsFree {
    void operator()(sdwhost_options *options) const { sdwhost_options_free(options); }
};

// The user pointer is the string given in the output record. Returning 0 lets the conversion go
// on; any other answer would stop it.
int Append(void *user, const char *bytes, size_t length) {
    static_cast<std::string *>(user)->append(bytes, length);
    return 0;
}

// The extended JSON of the bytes, and the files written into pictures.
struct Reading {
    std::string json;
    std::map<std::string, std::string> files;
};

// Empties the pictures directory first, because every file found there afterwards is taken as
// written by this conversion, and each case uses the same two directories again.
Reading Read(const Bytes &bytes, const std::filesystem::path &pictures) {
    std::filesystem::remove_all(pictures);
    std::filesystem::create_directories(pictures);
    std::unique_ptr<sdwhost_options, OptionsFree> options(sdwhost_options_new());
    sdwhost_options_set_extended(options.get(), 1);
    sdwhost_options_set_pictures(options.get(), pictures.c_str(), "p-");
    Reading reading;
    // The output keeps a pointer to reading.json, so reading has to exist before the call and stay
    // in place until the rendering is done.
    const sdwhost_output output{SDWHOST_LAYOUT_JSON, Append, &reading.json};
    sdwhost_rendering rendering{};
    rendering.size = sizeof rendering;
    rendering.file = "made.sdw";
    rendering.outputs = &output;
    rendering.output_count = 1;
    sdwhost_result *raw = nullptr;
    EXPECT_EQ(sdwhost_render_memory(bytes.data(), bytes.size(), options.get(), &rendering, &raw),
              SDWHOST_OK);
    std::unique_ptr<sdwhost_result, ResultFree> result(raw);
    for (const auto &entry : std::filesystem::directory_iterator(pictures)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Keyed by the bare file name, so that readings made in two different directories can be
        // compared as maps.
        reading.files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return reading;
}

Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Lowest byte first: 6000 is 0x1770 and gives 70 17 00 00.
Bytes U32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes Joined(std::vector<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// StarOffice 4's container (u32 1, the image's length, fields) around image.
Bytes Graphic(const Bytes &image) {
    // The image begins after 28 bytes: two numbers of four bytes and twenty bytes of filler.
    return Joined({U32(1), U32(static_cast<uint32_t>(image.size())), Bytes(20, 7), image});
}

// Fills up to size with a pattern that depends on the position, so that a misplaced or missing
// stretch shows: byte 9 is 279 cut to eight bits, 23. A signature already as long as size stays as
// it is.
Bytes Image(const char *signature, size_t size) {
    Bytes image = Text(signature);
    for (size_t i = image.size(); i < size; ++i) image.push_back(static_cast<uint8_t>(i * 31));
    return image;
}

std::vector<NamedStream> DocumentWith(std::vector<NamedStream> more) {
    sdwfixture::WriterDocument letter = sdwfixture::SampleLetter();
    std::vector<NamedStream> streams = sdwfixture::Streams(letter);
    sdwfixture::SummaryFields summary;
    summary.created = 923908500 - 3600;
    summary.changed = 1234567890;
    summary.texts = {{"meta:generator", "StarOffice 5.2"}, {"dc:language", "de"}};
    streams.push_back(
        {sdwfixture::kSummaryInformationName, sdwfixture::SummaryInformationStream(summary)});
    // Two xV4B1 marks and one form component name, with filler between them; the test looks for
    // exactly these counts in the JSON.
    streams.push_back({"DrawingLayer", Joined({Bytes(300, 1), Text("xV4B1 text"), Bytes(9, 0),
                                               Text("stardiv.one.form.component.CheckBox"),
                                               Bytes(40, 2), Text("xV4B1 more")})});
    for (NamedStream &stream : more) streams.push_back(std::move(stream));
    return streams;
}

std::vector<NamedStream> Pictures(bool withEmpty) {
    std::vector<NamedStream> pictures = {
        {"EmbeddedPictures/Pic0012D22F", Graphic(Image("GIF89a", 6000))},  // in large sectors
        {"EmbeddedPictures/pic10", Joined({Text("GRF5"), Bytes(6, 0), Graphic(Image("BM", 300))})},
        {"EmbeddedPictures/PicB", Graphic(Image("\x89PNG\r\n\x1a\n", 900))},
        {"EmbeddedPictures/Pic9", Text("no container of a known kind")},
        {"EmbeddedPictures/a", Graphic(Image("\xff\xd8\xff", 70))},
    };
    if (withEmpty) pictures.push_back({"EmbeddedPictures/Empty", {}});
    return pictures;
}

// Swaps the directory's names "PicA1" and "PicB1" (UTF-16), so that the
// tree of links no longer holds the names in order.
Bytes SwapNames(Bytes bytes) {
    // The two zero bytes at the end are the name's terminator, so a longer name that merely starts
    // with PicA1 does not match.
    const Bytes a = {'P', 0, 'i', 0, 'c', 0, 'A', 0, '1', 0, 0, 0};
    const Bytes b = {'P', 0, 'i', 0, 'c', 0, 'B', 0, '1', 0, 0, 0};
    auto at = [&bytes](const Bytes &name) {
        return static_cast<size_t>(
            std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) - bytes.begin());
    };
    const size_t atA = at(a), atB = at(b);
    EXPECT_LT(atA, bytes.size());
    EXPECT_LT(atB, bytes.size());
    // A name that was not found has the offset bytes.size(), and copying there would write past
    // the end.
    if (atA >= bytes.size() || atB >= bytes.size()) return bytes;
    std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(atA));
    std::copy(a.begin(), a.end(), bytes.begin() + static_cast<std::ptrdiff_t>(atB));
    return bytes;
}

TEST(PlainStreamsTest, SideStreamsAndPicturesReadAsLibgsfReadsThem) {
    struct Case {
        const char *what;
        std::vector<NamedStream> more;
        bool picturesFromBytes;  // the pictures' storage is plain too
        bool swapNames;          // see SwapNames
    } cases[] = {
        {"pictures", Pictures(false), true, false},
        {"no pictures", {}, false, false},
        {"an empty picture, which leaves the pictures to libgsf", Pictures(true), false, false},
        {"a stream of the pictures' name",
         {{"EmbeddedPictures", Text("not a storage")}},
         false,
         false},
        {"pictures out of order in the directory, which leaves them to libgsf",
         {{"EmbeddedPictures/PicA1", Graphic(Image("GIF89a", 100))},
          {"EmbeddedPictures/PicB1", Graphic(Image("BM", 200))}},
         false,
         true},
    };
    // mkdtemp writes the chosen name over the X's, so this must be an array that can be changed,
    // not a pointer to a literal.
    char pattern[] = "/tmp/sdwhost-plain-XXXXXX";
    const std::filesystem::path scratch = mkdtemp(pattern);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<NamedStream> streams = DocumentWith(c.more);
        Bytes plain = sdwfixture::BuildOle2(streams);
        // Added after plain is built, so only the second file holds the empty stream. It stands
        // outside EmbeddedPictures and changes nothing else.
        streams.push_back({"Empty", {}});
        Bytes throughLibgsf = sdwfixture::BuildOle2(streams);
        // Both files get the swap; otherwise they would be different documents and their output
        // could not be compared.
        if (c.swapNames) {
            plain = SwapNames(plain);
            throughLibgsf = SwapNames(throughLibgsf);
        }
        const sdwhost::OleDocument document = sdwhost::OleDocument::FromBytes(plain);
        ASSERT_TRUE(document.Plain());
        ASSERT_FALSE(sdwhost::OleDocument::FromBytes(throughLibgsf).Plain());
        bool missing = false;
        // A null storage means the pictures go through libgsf even though the document itself is
        // plain.
        EXPECT_EQ(document.PlainStorage("EmbeddedPictures", &missing) != nullptr,
                  c.picturesFromBytes);

        const Reading a = Read(plain, scratch / "a");
        const Reading b = Read(throughLibgsf, scratch / "b");
        EXPECT_EQ(a.json, b.json);
        EXPECT_EQ(a.files, b.files);
        // Equal JSON could also come from two readings that both lost the side streams, so the
        // summary and the drawing layer are looked for by their content.
        EXPECT_NE(a.json.find("\"meta:generator\""), std::string::npos) << a.json;
        EXPECT_NE(a.json.find("2 text objects and 1 form control (CheckBox)"), std::string::npos);
        // One file for each of the five streams in Pictures(false), the one without a known
        // container included.
        if (c.picturesFromBytes) EXPECT_EQ(a.files.size(), 5u);
    }
    std::filesystem::remove_all(scratch);
}

}  // namespace
