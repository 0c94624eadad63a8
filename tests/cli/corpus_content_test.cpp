// SPDX-License-Identifier: MIT
// What the corpus documents hold beyond their plain text, as sdwcat gives
// it: soft hyphens, manual line breaks, a frame kept in a paragraph.
// Skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"

namespace {

using sdwcattest::RunSdwcat;

// The corpus file whose name ends with name, or empty.
std::string CorpusFile(const std::string &name) {
    for (const std::string &file : sdwcattest::CorpusFiles())
        if (file.size() >= name.size() &&
            file.compare(file.size() - name.size(), name.size(), name) == 0)
            return file;
    return {};
}

size_t Count(const std::string &text, const std::string &piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

#define CORPUS_FILE(variable, name)              \
  const std::string variable = CorpusFile(name); \
  if (variable.empty()) GTEST_SKIP() << "no corpus file " << name

const std::string kSoftHyphen = "\xC2\xAD";

TEST(CorpusContent, SoftHyphensStandInTheText) {
    CORPUS_FILE(satzung, "so5-SATZUNG.sdw");
    const std::string text = RunSdwcat({satzung}).out;
    EXPECT_EQ(Count(text, kSoftHyphen), 54u);
    EXPECT_NE(text.find("Sch\xC3\xBC\xC2\xADlervertreterinnen"), std::string::npos);
    EXPECT_EQ(Count(RunSdwcat({"--format=json", satzung}).out, kSoftHyphen), 54u);
    EXPECT_EQ(Count(RunSdwcat({"--no-extended", satzung}).out, kSoftHyphen), 0u);
}

TEST(CorpusContent, ManualLineBreaksKeepTheirParagraphWhole) {
    for (const char *name : {"so4-go-oox-4.sdw", "so5-go-oox-5.sdw"}) {
        CORPUS_FILE(file, name);
        SCOPED_TRACE(name);
        const std::string json = RunSdwcat({"--format=jsonl", file}).out;
        EXPECT_EQ(Count(json, "\\n"), 4u);
        EXPECT_NE(json.find("\"Room 103\\t\\nSaargalerie Building A3\\t \\n66125 Saarbr"),
                  std::string::npos);
        // The text format: the paragraph's lines, one after the other.
        EXPECT_NE(RunSdwcat({file}).out.find("Room 103\t\nSaargalerie Building A3\t \n66125"),
                  std::string::npos);
        // Classic delivery: each line a paragraph of its own.
        const std::string classic = RunSdwcat({"--format=jsonl", "--no-extended", file}).out;
        EXPECT_NE(classic.find("\"Room 103\\t\",\"Saargalerie Building A3\\t \",\"66125"),
                  std::string::npos);
    }
}

// so4-Lutherreferat-handout's text frame (83 words) stands in a paragraph:
// a frame span anchored there, its text not in the body's paragraphs.
TEST(CorpusContent, AFrameInAParagraphIsAFrameSpan) {
    CORPUS_FILE(file, "so4-Lutherreferat-handout.sdw");
    const std::string json = RunSdwcat({"--format=jsonl", file}).out;
    const size_t frame =
        json.find("{\"tag\":0,\"type\":\"frame\",\"anchor\":{\"paragraph\":67,\"offset\":0}");
    ASSERT_NE(frame, std::string::npos) << json;
    const size_t paragraphs = json.find("\"paragraphs\":[", frame);
    const size_t end = json.find("]", paragraphs);
    const std::string text = json.substr(paragraphs, end - paragraphs);
    size_t words = 0;
    bool inWord = false;
    for (char c : text.substr(text.find('[') + 1)) {
        const bool letter = c != ' ' && c != '"' && c != ',' && c != '\\';
        if (letter && !inWord) ++words;
        inWord = letter;
    }
    EXPECT_EQ(words, 83u) << text;
    const std::string start = text.substr(text.find('[') + 2, 20);
    EXPECT_EQ(Count(json, start), 1u) << start;  // in the span only
    // Classic delivery: the frame's text is body text.
    EXPECT_NE(RunSdwcat({"--format=jsonl", "--no-extended", file}).out.find(start),
              std::string::npos);
}

// The JSON names the pictures, the precise stamps and the unread drawing
// layer of so5-testAnchor.
TEST(CorpusContent, JsonNamesPicturesStampsAndTheDrawingLayer) {
    CORPUS_FILE(file, "so5-testAnchor.sdw");
    const std::string json = RunSdwcat({"--format=jsonl", file}).out;
    EXPECT_EQ(Count(json, "\"container\":\"GRF5\",\"format\":\"GIF\",\"offset\":85}"), 15u);
    EXPECT_NE(json.find("{\"name\":\"Pic0012D22F\",\"size\":6158,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"stamps\":{\"creation\":{\"local\":\"2017-11-27T15:16:43.02+01:00\","
                        "\"utc\":\"2017-11-27T14:16:43.02Z\"},\"change\":{\"local\":"
                        "\"2017-11-27T16:06:17.97+01:00\",\"utc\":\"2017-11-27T15:06:17.97Z\"},"
                        "\"print\":null}"),
              std::string::npos);
    EXPECT_NE(json.find("\"warnings\":[\"\\\"DrawingLayer\\\" not read: 2 text objects and 1 form "
                        "control (FixedText) left out, with their text\"],\"status\":\"converted "
                        "with warnings\""),
              std::string::npos)
        << json;
    // The go-oox drawings hold no text: no warning.
    for (const char *name : {"so4-go-oox-4.sdw", "so5-go-oox-5.sdw"}) {
        CORPUS_FILE(other, name);
        EXPECT_NE(RunSdwcat({"--format=jsonl", other})
                      .out.find("\"warnings\":[],\"status\":\"converted\""),
                  std::string::npos)
            << name;
    }
    const std::string classic = RunSdwcat({"--format=jsonl", "--no-extended", file}).out;
    EXPECT_EQ(classic.find("\"pictures\""), std::string::npos);
    EXPECT_EQ(classic.find("DrawingLayer"), std::string::npos);
}

// --pictures DIR: each document's pictures as files in DIR, listed in the
// manifest, with one worker or several.
TEST(CorpusContent, PicturesAreWrittenAndListedInTheManifest) {
    CORPUS_FILE(anchor, "so5-testAnchor.sdw");
    CORPUS_FILE(oox, "so4-go-oox-4.sdw");
    namespace fs = std::filesystem;
    for (const char *jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        sdwcattest::ScratchDir scratch;
        const fs::path pictures = scratch.Path() / "pictures";
        const fs::path manifest = scratch.Path() / "run.jsonl";
        const auto run = RunSdwcat({"-q", "--jobs", jobs, "--pictures", pictures.string(),
                                    "--manifest", manifest.string(), "--format=json", anchor, oox});
        EXPECT_EQ(run.status, 0) << run.err;
        size_t files = 0;
        for (const auto &entry : fs::directory_iterator(pictures)) {
            ++files;
            EXPECT_NE(entry.path().filename().string()[0], '.');
        }
        EXPECT_EQ(files, 18u);
        std::ifstream in(pictures / "so4-go-oox-4-PicBFFFC7E4.bmp", std::ios::binary);
        const std::string bmp((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bmp.size(), 4077u - 44u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        std::ifstream lines(manifest);
        const std::string text((std::istreambuf_iterator<char>(lines)), {});
        EXPECT_EQ(Count(text, ".gif\""), 15u);
        EXPECT_EQ(Count(text, ".bmp\""), 3u);
        EXPECT_NE(
            text.find("\"pictures\":[\"" + (pictures / "so5-testAnchor-Pic0012D22F.gif").string()),
            std::string::npos)
            << text;
    }
    sdwcattest::ScratchDir scratch;
    const fs::path pictures = scratch.Path() / "pictures";
    EXPECT_EQ(RunSdwcat({"-q", "--no-extended", "--pictures", pictures.string(), anchor}).status,
              0);
    EXPECT_TRUE(fs::is_empty(pictures));
    EXPECT_EQ(RunSdwcat({"--pictures=", anchor}).status, 2);
}

}  // namespace
