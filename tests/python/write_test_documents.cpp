// SPDX-License-Identifier: MIT
// Writes the documents the Python tests convert into the folder given as the
// only argument: the sample letter, one with bytes windows-1252 does not map,
// one whose body stream's sector chain ends early (read in part), and one
// bad document of each kind the converter tells apart, and one whose names
// and texts hold control characters.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "fixtures/ole_damage.h"
#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_test_documents FOLDER\n");
        return 2;
    }
    using sdwfixture::Bytes;
    try {
        std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        Bytes letter = sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter()));
        sdwfixture::WriterDocument longer = sdwfixture::SampleLetter();
        for (int i = 0; i < 100; ++i) longer.paragraphs.push_back("a paragraph of the long letter");
        Bytes broken =
            sdwfixture::BreakChain(sdwfixture::BuildOle2(sdwfixture::Streams(longer)),
                                   "StarWriterDocument", sdwfixture::ChainBreak::EndsEarly);
        sdwfixture::WriterDocument cafe = sdwfixture::SampleLetter();
        cafe.paragraphs = {"caf\xE9 \x81"};
        cafe.statistics->characters = 6;
        // ESC, BS, DEL and U+001D in a property, a user field's name and
        // value, the body, a version's comment and the header.
        sdwfixture::WriterDocument controls = sdwfixture::SampleLetter();
        const std::string odd = "\x1B\x08\x7F\x1D";
        controls.info.title = {"title " + odd + " quote\" back\\ tab\t"};
        controls.info.user[0] = {{"n " + odd}, {"v " + odd}};
        controls.info.created = {{"a " + odd}, 19990412, 9150000};
        controls.paragraphs = {"body esc" + odd + "!", odd, "plain"};
        controls.versions->entries[0].comment = "comment " + odd;
        controls.header = "header " + odd;
        const struct {
            const char *name;
            Bytes bytes;
        } documents[] = {
            {"letter.sdw", letter},
            {"cafe.sdw", sdwfixture::BuildOle2(sdwfixture::Streams(cafe))},
            {"empty.sdw", {}},
            {"random.sdw", Bytes(3000, 0x5A)},
            {"workbook.sdw", sdwfixture::BuildOle2({{"Workbook", Bytes(64, 0)}})},
            {"truncated.sdw", Bytes(letter.begin(), letter.begin() + 600)},
            // A Writer document that cannot be converted: its directory is damaged.
            {"refused.sdw",
             sdwfixture::DamageDirectory(
                 sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter())),
                 "SfxDocumentInfo", sdwfixture::DirectoryDamage::InvalidType)},
            {"broken-chain.sdw", broken},
            {"controls.sdw", sdwfixture::BuildOle2(sdwfixture::Streams(controls))},
        };
        for (const auto &document : documents)
            sdwfixture::WriteBytes(folder / document.name, document.bytes);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "write_test_documents: %s\n", error.what());
        return 1;
    }
    return 0;
}
