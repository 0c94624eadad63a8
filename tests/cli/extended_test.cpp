// SPDX-License-Identifier: MIT
// sdwcat and extended delivery: with --no-extended (and the trace format's
// default) every document gives exactly the calls and the output it gave
// before the filter knew of extended delivery; by default the JSON holds the
// metadata, each span's type and anchor, and the text format marks the
// notes. Corpus documents are skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::RunSdwcat;

// Hashes the bytes with 64-bit FNV-1a, so that a recorded output fits in one number. Each byte is
// mixed in by xor before the multiplication, which wraps modulo 2^64. An empty string gives the
// starting value 0xcbf29ce484222325 unchanged, which is the text entry of "empty-body.sdw" in
// kRecorded.
uint64_t Fnv1a(const std::string &bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    // The byte has to be unsigned: a negative char would be sign-extended and flip the upper 56
    // bits of the hash for bytes from 0x80 up.
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

// The hashes of three runs over one document. kRecorded fills the members by position, so their
// order here is the order of the numbers there.
struct Recorded {
    uint64_t trace;         // --format=trace
    // Equals trace where stopping changes nothing in the output, as for "body-header-only.sdw" and
    // "empty-body.sdw".
    uint64_t steppedTrace;  // --format=trace --stop-every-paragraph
    // Documents that differ only in parts the text leaves out share this value: "letter.sdw",
    // "no-document-info.sdw" and "no-versions.sdw" have the same one but not the same trace.
    uint64_t text;          // the text format, read from standard input
};

// As the filter and sdwcat gave them before extended delivery, for the
// corpus and the documents of make_trace_documents ("frames" holds a frame
// table and footnotes at known places). A change to a generated document or
// to what the host does with a document changes its entry too.
const std::map<std::string, Recorded> kRecorded = {
    {"body-cut-short.sdw", {0x4848c1e8dbbe88e5ull, 0xee382717bc3b2451ull, 0xd2ad86dc92b9f011ull}},
    {"body-header-only.sdw", {0x55a263d8a9c7eb62ull, 0x55a263d8a9c7eb62ull, 0xc8debcafe84beb25ull}},
    {"document-info-cut-short.sdw",
     {0x27d2667b3930646full, 0x25d47121dd85c6fbull, 0xfd0e9ef9f3f7e211ull}},
    {"empty-body.sdw", {0x45652509f042646dull, 0x45652509f042646dull, 0xcbf29ce484222325ull}},
    {"every-record-kind.sdw",
     {0x9ccd28e6049b3817ull, 0x608ea49ebfc511ffull, 0xfd03bc591fa7ae2dull}},
    {"frames.sdw", {0x5a217660afe5aadaull, 0x5e9e27b01fe48d4cull, 0x49f74ed1205411e4ull}},
    {"high-bytes.sdw", {0x031acc687c319169ull, 0x5dfa4d88d55e03d7ull, 0xc8723acb20de8500ull}},
    {"letter.sdw", {0xec6a2f980f8669e4ull, 0x42c1907a9ea4a0bcull, 0xfd0e9ef9f3f7e211ull}},
    {"long.sdw", {0x977ef86d50f59eb6ull, 0xb30aae085fd24d02ull, 0x4ee86eafd28ce768ull}},
    {"no-document-info.sdw", {0x27d2667b3930646full, 0x25d47121dd85c6fbull, 0xfd0e9ef9f3f7e211ull}},
    {"no-page-styles.sdw", {0x147bbcb54e304d47ull, 0x3c21af9952dfca93ull, 0xf88f0de630663d31ull}},
    {"no-versions.sdw", {0xc75d8ae73e80e656ull, 0x0f65b5d99e7019feull, 0xfd0e9ef9f3f7e211ull}},
    {"page-styles-empty.sdw",
     {0x147bbcb54e304d47ull, 0x3c21af9952dfca93ull, 0xf88f0de630663d31ull}},
    {"plain.sdw", {0x5c7eb3c97d79f222ull, 0x8ff38d168db23110ull, 0x497c2a19cdbf5a10ull}},
    {"so31-begrvw1.sdw", {0xa4b67d7e4d898afbull, 0x653419b91d371d65ull, 0x783ddc19da4154e3ull}},
    {"so31-rousseau.sdw", {0x4b9ab135efd877b4ull, 0x58ce15035e1be068ull, 0xd3cc24ab7f6b81b6ull}},
    {"so31-testText1.sdw", {0xb9f042ea915d3133ull, 0x3ba60e13a2740e0dull, 0xcb4cc76e8ad70525ull}},
    {"so4-Lutherreferat-handout.sdw",
     {0x1162e07a1c9d6f12ull, 0xcdac318736c86e2aull, 0xe1552a066eb8fe0bull}},
    {"so4-go-oox-4.sdw", {0x64e24636fc732263ull, 0x8cbbdf39d7f40f31ull, 0xc894a51d20c645a0ull}},
    {"so5-SATZUNG.sdw", {0x1e434d01db55dff9ull, 0xb101ca5422d5bfcbull, 0xf119d91bae64afacull}},
    {"so5-echo.sdw", {0xfc51fb912432c812ull, 0x4a387603b3a65824ull, 0xeff503452cee5bbaull}},
    {"so5-go-oox-5.sdw", {0xec10058cd40a08daull, 0x32bc18b1ed81efc4ull, 0xc894a51d20c645a0ull}},
    {"so5-telemarketing.sdw",
     {0x251c05f96632015dull, 0x2d06389d58fefe21ull, 0xcc94dc5f0d575f45ull}},
    {"so5-testAnchor.sdw", {0x7058d30d796e908bull, 0x4d6d68a3621841d3ull, 0x53d33c60b4a4864dull}},
    {"so5-xml-merge.sdw", {0xa1415a0f8c601f95ull, 0xb3b3a6bb312ab8d7ull, 0xa7e5030d2e2d39ebull}},
    {"sparse-properties.sdw",
     {0xcb9c2b088cfe4bfdull, 0x0988e66c736f2833ull, 0xa421ee5f4114c39dull}},
    {"versions-cut-short.sdw",
     {0xc75d8ae73e80e656ull, 0x0f65b5d99e7019feull, 0xfd0e9ef9f3f7e211ull}},
    {"versions.sdw", {0x926b73f51acf4677ull, 0xc1c0f9c526222281ull, 0x71078a0615afc6b2ull}},
};

// Runs the generator on folder and lists what the folder then holds. Files that were there before
// are listed too, so callers pass a fresh scratch folder. The quotes keep a path with blanks one
// shell argument; the path itself must hold no single quote.
std::vector<fs::path> GeneratedDocuments(const fs::path &folder) {
    const std::string command =
        std::string(MAKE_TRACE_DOCUMENTS_PATH) + " '" + folder.string() + "'";
    // A generator that fails or can't be started gives an empty list, not a test failure; the
    // callers notice by the count or by the output they miss.
    if (std::system(command.c_str()) != 0) return {};
    std::vector<fs::path> files;
    // The order of a directory listing is unspecified, so callers find documents by name and not
    // by position.
    for (const auto &entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// The generated documents, then the corpus ones, if there are some. The first are paths into
// scratch, which has to outlive their use.
std::vector<fs::path> EveryDocument(const fs::path &scratch) {
    std::vector<fs::path> files = GeneratedDocuments(scratch);
    for (const std::string &file : sdwcattest::CorpusFiles()) files.push_back(file);
    return files;
}

// Compares each document that has an entry in kRecorded in four runs. A changed hash says only
// that the output differs, not where; SCOPED_TRACE names the document.
TEST(ExtendedOff, EveryDocumentGivesItsFormerCallsAndText) {
    sdwcattest::ScratchDir scratch;
    // Counts the documents really compared, since a loop that finds nothing to compare would
    // otherwise pass.
    int compared = 0;
    for (const fs::path &file : EveryDocument(scratch.Path())) {
        auto known = kRecorded.find(file.filename().string());
        // A document without a recorded entry is passed over, so one added to the generator or the
        // corpus isn't covered until it has an entry.
        if (known == kRecorded.end()) continue;
        SCOPED_TRACE(file.string());
        ++compared;
        const std::string path = file.string();
        // The trace run without an option and the one with --no-extended must both match the same
        // hash, which shows that extended delivery is off by default for this format.
        EXPECT_EQ(Fnv1a(RunSdwcat({"--format=trace", path}).out), known->second.trace);
        EXPECT_EQ(Fnv1a(RunSdwcat({"--format=trace", "--no-extended", path}).out),
                  known->second.trace);
        EXPECT_EQ(
            Fnv1a(
                RunSdwcat({"--format=trace", "--no-extended", "--stop-every-paragraph", path}).out),
            known->second.steppedTrace);
        // The document goes in as standard input, with "-" in place of its path. The text format
        // needs --no-extended here, because it has extended delivery on by default.
        EXPECT_EQ(Fnv1a(RunSdwcat({"--no-extended", "-"}, sdwcattest::ReadFile(file)).out),
                  known->second.text);
    }
    // kRecorded has 17 entries that aren't corpus documents and 11 that are. Without the corpus
    // the count reaches 17 only if each generated entry was compared; with it, up to 28.
    EXPECT_GE(compared, 17);  // the generated documents at least
}

// Writes the whole generated set into scratch and gives the path of one document. Whether that
// file exists isn't checked here: if the generator failed, the caller's expectations on the output
// fail instead.
fs::path Generated(const sdwcattest::ScratchDir &scratch, const std::string &name) {
    GeneratedDocuments(scratch.Path());
    return scratch.Path() / name;
}

TEST(ExtendedTrace, AskedForItTheTraceShowsTheFrames) {
    sdwcattest::ScratchDir scratch;
    const std::string frames = Generated(scratch, "frames.sdw").string();
    const std::string extended = RunSdwcat({"--format=trace", "--extended", frames}).out;
    // The blank after 40 keeps a longer number such as 400 from matching.
    EXPECT_NE(extended.find("OutObjectInfo 40 "), std::string::npos);
    EXPECT_NE(extended.find("OutTagBegin 0xA0010004 525 525"), std::string::npos);
    // The same call must be missing from the default trace, so that finding it above is owed to
    // --extended.
    EXPECT_EQ(RunSdwcat({"--format=trace", frames}).out.find("OutObjectInfo 40 "),
              std::string::npos);
    // Both switches take no value: one given with "=" is a usage error with status 2, whatever the
    // value says.
    EXPECT_EQ(RunSdwcat({"--extended=1", frames}).status, 2);
    EXPECT_EQ(RunSdwcat({"--no-extended=yes", frames}).status, 2);
}

TEST(ExtendedText, NotesLeaveMarksAndFollowTheBody) {
    sdwcattest::ScratchDir scratch;
    const std::string frames = Generated(scratch, "frames.sdw").string();
    const std::string text = RunSdwcat({"--no-page-styles", frames}).out;
    // Footnote and endnote share one numbering, in the order of their marks. The marks stand at
    // the anchors the JSON gives: "A\tnote" is 6 characters, and " here\nand" brings the count to
    // 15. The frames' text comes before "Before", the paragraph they are anchored in, and a blank
    // line parts the notes from the body.
    EXPECT_EQ(text,
              "Frame one\nsecond line\nOuter frame\nkept in its text\nBefore\n"
              "A\tnote[1] here\nand[2] there\nAfter\n\n[1] The footnote\n[2] The endnote\n");
    // Without extended delivery the notes' text follows the paragraph that refers to them, without
    // marks and ahead of "After", and the frames' text doesn't appear.
    const std::string classic = RunSdwcat({"--no-page-styles", "--no-extended", frames}).out;
    EXPECT_EQ(classic, "Before\nA\tnote here\nand there\nThe footnote\nThe endnote\nAfter\n");
}

// The parts of a JSON value at a key, as text, for comparing pieces of the
// output without a JSON parser: the line holding "key": and what follows
// on it.
std::string LineWith(const std::string &json, const std::string &key) {
    // Quotes and colon belong to the search, so a key that is only part of a longer one, or the
    // same word as a value, isn't taken. The first occurrence counts.
    const size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    // If no line break follows, end is npos and the length wraps to a huge number, which substr
    // cuts to the end of the string.
    const size_t end = json.find('\n', at);
    return json.substr(at, end - at);
}

TEST(ExtendedJson, GeneratedDocumentNamesItsParts) {
    sdwcattest::ScratchDir scratch;
    const std::string frames = Generated(scratch, "frames.sdw").string();
    const std::string json = RunSdwcat({"--format=jsonl", frames}).out;
    // The body holds its own paragraphs only; a line break stays inside its
    // paragraph.
    EXPECT_NE(json.find("\"paragraphs\":[\"Before\",\"A\\tnote here\\nand there\",\"After\"]"),
              std::string::npos)
        << json;
    // Each piece stops after "part", so fields that follow can change freely. Offsets count the
    // body's text without note marks, and a header or footer has no place in the body, hence the
    // null anchor.
    for (const char *span :
         {"{\"tag\":2,\"type\":\"frame\",\"anchor\":{\"paragraph\":0,\"offset\":0},\"part\":"
          "\"body\"",
          "{\"tag\":3,\"type\":\"frame\",\"anchor\":{\"paragraph\":0,\"offset\":0},\"part\":"
          "\"body\"",
          "{\"tag\":4,\"type\":\"footnote\",\"anchor\":{\"paragraph\":1,\"offset\":6},\"part\":"
          "\"body\"",
          "{\"tag\":5,\"type\":\"endnote\",\"anchor\":{\"paragraph\":1,\"offset\":15},\"part\":"
          "\"body\"",
          "{\"tag\":0,\"type\":\"header\",\"anchor\":null,\"part\":\"pageStyles\"",
          "{\"tag\":1,\"type\":\"footer\",\"anchor\":null,\"part\":\"pageStyles\""})
        EXPECT_NE(json.find(span), std::string::npos) << span << "\n" << json;
    EXPECT_NE(json.find("\"paragraphs\":[\"Frame one\",\"second line\"]"), std::string::npos);
    // Turning extended delivery off drops the descriptions, not the note's text, as the last check
    // shows.
    const std::string classic = RunSdwcat({"--format=jsonl", "--no-extended", frames}).out;
    EXPECT_EQ(classic.find("\"metadata\""), std::string::npos);
    EXPECT_EQ(classic.find("\"type\""), std::string::npos);
    EXPECT_EQ(classic.find("\"anchor\""), std::string::npos);
    EXPECT_NE(classic.find("\"The footnote\""), std::string::npos);
}

TEST(ExtendedJson, TheLetterGivesItsMetadata) {
    sdwcattest::ScratchDir scratch;
    const std::string letter = Generated(scratch, "letter.sdw").string();
    const std::string json = RunSdwcat({"--format=json", letter}).out;
    // Only the presence of the keys is checked in the indented format; their values are compared
    // in the single-line output below, where no blank follows a colon.
    for (const char *key :
         {"dc:title", "dc:subject", "dc:description", "meta:keyword", "meta:initial-creator",
          "dc:creator", "meta:creation-date", "dc:date", "meta:print-date", "meta:editing-duration",
          "meta:editing-cycles", "meta:template", "meta:user-defined", "meta:document-statistic"})
        EXPECT_NE(LineWith(json, key), "") << key << "\n" << json;
    EXPECT_NE(json.find("\"properties\": {"), std::string::npos);
    const std::string line = RunSdwcat({"--format=jsonl", letter}).out;
    // Pieces that span several keys fix their order as well. A duration keeps its zero parts, so
    // 95 minutes read PT1H35M0S. A version has its date twice, as the text "04/12/99" and as a
    // full dateTime.
    for (const char *part :
         {"\"meta:creation-date\":\"1999-04-12T09:15:00\",\"dc:date\":\"1999-04-14T16:30:22\","
          "\"meta:print-date\":\"1999-04-15T08:00:00\"",
          "\"meta:editing-duration\":\"PT1H35M0S\",\"meta:editing-cycles\":3,",
          "\"meta:template\":{\"name\":\"Default\",\"file\":\"normal.vor\",\"date\":\"2014-01-"
          "01T08:00:00\"}",
          "\"meta:user-defined\":[{\"name\":\"Reference\",\"value\":\"HB-1999-17\"},",
          "\"meta:document-statistic\":{\"pages\":1,\"words\":97,\"characters\":381}",
          "{\"text\":\"Draft\",\"comment\":\"First draft\",\"date\":\"04/12/99\",\"author\":\"Ada "
          "Author\","
          "\"dateTime\":\"1999-04-12T10:20:30\"}",
          "\"userFields\":[\"HB-1999-17\"]"})
        EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << line;
}

// The corpus document with a frame table, a footnote, a header and a field.
TEST(ExtendedCorpus, TestAnchorGivesItsFrameAndItsFootnote) {
    std::string file;
    for (const std::string &candidate : sdwcattest::CorpusFiles())
        if (fs::path(candidate).filename() == "so5-testAnchor.sdw") file = candidate;
    if (file.empty()) GTEST_SKIP() << "so5-testAnchor.sdw not in the corpus";
    const std::string json = RunSdwcat({"--format=jsonl", file}).out;
    EXPECT_NE(json.find("{\"tag\":2,\"type\":\"frame\",\"anchor\":{\"paragraph\":0,\"offset\":0}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"paragraphs\":[\"Une textbox\"]"), std::string::npos);
    // Offset 14 counts characters, not bytes: "Il était une f" has 14 characters but 15 bytes in
    // UTF-8. The text output below puts [1] at that same place, inside "fois".
    EXPECT_NE(
        json.find("{\"tag\":3,\"type\":\"footnote\",\"anchor\":{\"paragraph\":0,\"offset\":14}"),
        std::string::npos);
    // The comment "the note" is a span of its own, not a body paragraph.
    EXPECT_NE(json.find("\"paragraphs\":[\"Il était une fois un char \",\"\",\"\""),
              std::string::npos);
    EXPECT_NE(json.find("\"type\":\"comment\",\"anchor\":{\"paragraph\":1,\"offset\":0},"
                        "\"comment\":{\"author\":null,\"date\":\"2017-11-27\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"paragraphs\":[\"the note\"]"), std::string::npos);
    EXPECT_NE(json.find("\"meta:creation-date\":\"2017-11-27T15:16:43\""), std::string::npos);
    EXPECT_NE(json.find("\"meta:editing-duration\":\"PT0H46M24S\""), std::string::npos);
    const std::string text = RunSdwcat({file}).out;
    // rfind with position 0 can match only at the start, so this tests a prefix. The comment is
    // numbered along with the footnote, and its mark [2] stands alone because its paragraph is
    // empty.
    EXPECT_EQ(text.rfind("Une textbox\nIl était une f[1]ois un char \n[2]\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n\n[1] The footnote \n[2] the note\n\nThe headeapr\n"), std::string::npos)
        << text;
}

// The go-oox documents name their user fields; the older ones give full
// stamps from their own layouts.
TEST(ExtendedCorpus, UserFieldsComeWithTheirNamesAndStampsInFull) {
    // Counts the known documents met, so that a corpus without them is reported as skipped and not
    // as passed.
    int seen = 0;
    for (const std::string &file : sdwcattest::CorpusFiles()) {
        const std::string name = fs::path(file).filename().string();
        const std::string json = RunSdwcat({"--format=jsonl", file}).out;
        SCOPED_TRACE(name);
        if (name == "so4-go-oox-4.sdw" || name == "so5-go-oox-5.sdw") {
            ++seen;
            // The brackets at both ends fix the list to these four fields in this order, the same
            // for both documents.
            EXPECT_NE(
                json.find("\"meta:user-defined\":[{\"name\":\"AppVersion\",\"value\":\"0.2\"},"
                          "{\"name\":\"DocSecurity\",\"value\":\"0\"},"
                          "{\"name\":\"HyperlinksChanged\",\"value\":\"false\"},"
                          "{\"name\":\"LinksUpToDate\",\"value\":\"false\"}]"),
                std::string::npos)
                << json;
            EXPECT_NE(json.find("\"meta:creation-date\":\"2006-07-10T17:04:56\""),
                      std::string::npos);
        }
        if (name == "so31-testText1.sdw") {
            ++seen;
            // The match ends at the T, so the day is checked and the time of day is left open.
            EXPECT_NE(json.find("\"meta:creation-date\":\"2016-07-17T"), std::string::npos) << json;
            EXPECT_NE(json.find("\"meta:editing-duration\":\"PT14H22M44S\""), std::string::npos);
        }
        if (name == "so5-SATZUNG.sdw") {
            ++seen;
            EXPECT_NE(json.find("\"meta:template\":{\"name\":\"Normal.dot\""), std::string::npos)
                << json;
        }
    }
    if (seen == 0) GTEST_SKIP() << "none of the documents in the corpus";
}

}  // namespace
