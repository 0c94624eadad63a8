// SPDX-License-Identifier: MIT
// sdwcat end to end over files the tests write: formats, options, inputs,
// errors and exit statuses.
#include <gtest/gtest.h>

#include "fixtures/writer_document.h"
#include "tests/cli/tool_runner.h"

namespace {

using sdwcattest::Contains;
using sdwcattest::Lines;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;
using sdwfixture::Bytes;

// Runs the sdwcat program through RunSdwcat and checks the exit status, standard output and
// standard error that come back in a ToolRun. GoogleTest builds a new fixture object for each
// test, so each one starts with its own scratch directory holding letter.sdw and can add files
// beside it without meeting another test's. Many expectations are taken from a second run of the
// tool instead of literal text: such a check proves that two ways of calling it agree, while the
// literal text, JSON and trace checks pin what the output is.
class SdwcatTest : public ::testing::Test {
protected:
    SdwcatTest() : letter_(dir_.Write("letter.sdw", sdwcattest::SampleLetterBytes()).string()) {}

    // Must stay declared before letter_: members are initialised in declaration order, and the
    // initialiser of letter_ already writes through dir_.
    ScratchDir dir_;
    std::string letter_;
};

TEST_F(SdwcatTest, TextIsTheBodyThenEachPageStyleTextAsABlock) {
    ToolRun run = RunSdwcat({letter_});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected;
    for (const std::string &paragraph : sdwfixture::SampleLetter().paragraphs)
        expected += paragraph + "\n";
    // An empty line precedes each page-style block, which is why the body's last newline is
    // followed by another. With --no-page-styles those empty lines go too, leaving exactly the
    // paragraphs.
    EXPECT_EQ(run.out, expected + "\nLindqvist Boatyard\tSkeppsbron 4, Marstrand\n\nPage 1 of 1\n");
    EXPECT_EQ(RunSdwcat({"--no-page-styles", letter_}).out, expected);
    EXPECT_TRUE(Contains(run.err, "1 document, 0 failed")) << run.err;
}

TEST_F(SdwcatTest, JsonHoldsPropertiesVersionsStatisticsParagraphsAndSpans) {
    ToolRun run = RunSdwcat({"--format", "json", letter_});
    ASSERT_EQ(run.status, 0) << run.err;
    // The userFields part spans three lines, so it pins the indentation of the layout as well as
    // the value. The tab of the header text has to appear as the two characters \t, since JSON
    // allows no raw tab in a string.
    for (const char *part :
         {"\"file\": \"", "\"title\": \"Letter to the Harbour Board\"",
          "\"creationAuthor\": \"Margaret Lindqvist\"",
          "\"userFields\": [\n      \"HB-1999-17\"\n    ]", "\"text\": \"Final\"", "\"words\": 97",
          "\"Dear Sirs,\"", "\"kind\": 22", "\"closedByHost\": false",
          "\"Lindqvist Boatyard\\tSkeppsbron 4, Marstrand\""})
        EXPECT_TRUE(Contains(run.out, part)) << part;

    ToolRun lines = RunSdwcat({"--format=jsonl", letter_, letter_});
    ASSERT_EQ(lines.status, 0);
    std::vector<std::string> objects = Lines(lines.out);
    ASSERT_EQ(objects.size(), 2u);
    // The same path is given twice, so even the file name in the two objects is equal and whole
    // lines can be compared.
    EXPECT_EQ(objects[0], objects[1]);
    EXPECT_TRUE(objects[0].starts_with("{\"file\":")) << objects[0];
}

TEST_F(SdwcatTest, TraceStartsWithTheDriverAndEndsWithClose) {
    ToolRun run = RunSdwcat({"--format", "trace", letter_});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0], "call VwStreamOpen");
    EXPECT_EQ(lines[1], "status VwStreamOpen 0");
    EXPECT_EQ(lines[2], "call VwStreamSection");
    EXPECT_EQ(lines.back(), "call VwStreamClose");
    // The newlines at both ends make the pattern match a whole trace line; without them a longer
    // line that merely contains these values would pass.
    EXPECT_TRUE(Contains(run.out, "\nOutTagBegin 0xA0010004 6 6\n"));
    EXPECT_TRUE(Contains(run.out, "\nOutTagBegin 0xA00A0000 0 -\n"));
    EXPECT_TRUE(
        Contains(run.out, "\nOutObjectInfo 14 0 8,0,0,0,0,9,33,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"));
}

TEST_F(SdwcatTest, BadFilesGetTheirErrorLineAndTheOthersGoOn) {
    Bytes ole = sdwcattest::SampleLetterBytes();
    // The inputs fail at successive stages. Cutting at 600 bytes keeps the 512-byte OLE2 header
    // and only 88 bytes after it, so the file is recognised but damaged; 3000 equal bytes lack the
    // signature; the workbook is a sound container without the Writer stream. The sample letter
    // must stay longer than 600 bytes for the cut to be valid.
    struct Case {
        const char *name;
        Bytes bytes;
        const char *cause;
    } cases[] = {
        {"empty.sdw", {}, "empty file, not an OLE2 compound file"},
        {"truncated.sdw", Bytes(ole.begin(), ole.begin() + 600), "damaged OLE2 compound file ("},
        {"random.sdw", Bytes(3000, 0x5A), "not an OLE2 compound file"},
        {"book.sdw", sdwfixture::BuildOle2({{"Workbook", Bytes(64, 0)}}),
         "not a StarOffice Writer document (no StarWriterDocument stream)"},
    };
    std::string good = RunSdwcat({letter_}).out;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = dir_.Write(c.name, c.bytes).string();
        // The bad file comes first, so the letter's output can only appear if the run continues
        // after a failure. One failure is enough for status 1, even though the other document
        // converts.
        ToolRun run = RunSdwcat({bad, letter_});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, good);  // the good file still converts
        EXPECT_TRUE(Contains(run.err, "sdwcat: " + bad + ": " + c.cause)) << run.err;
        EXPECT_TRUE(Contains(run.err, "2 documents, 1 failed")) << run.err;
    }
    // A body without the streams the filter needs beside it is read all the same.
    std::string bare =
        dir_.Write("bare.sdw", sdwfixture::BuildOle2({{"StarWriterDocument", Bytes(16, 0)}}))
            .string();
    ToolRun salvaged = RunSdwcat({bare});
    // A missing companion stream costs only a warning: the status stays 0, unlike the failures
    // above.
    EXPECT_EQ(salvaged.status, 0);
    EXPECT_TRUE(Contains(salvaged.err, "sdwcat: " + bare + ": warning: no SfxDocumentInfo stream;"))
        << salvaged.err;

    ToolRun missing = RunSdwcat({(dir_.Path() / "missing.sdw").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "missing.sdw: no such file\n")) << missing.err;
}

TEST_F(SdwcatTest, BadUsageExitsWith2) {
    // Usage errors have status 2, apart from the 1 given for documents that fail. The first case
    // passes no arguments at all, "--format" alone lacks its value, and "--no-page-styles=yes"
    // gives a value to an option that takes none. UTF-8, UTF-16 and SHIFT_JIS are real charset
    // names but are refused like an unknown one.
    std::vector<std::vector<std::string>> cases = {
        {},
        {"--format", "xml", letter_},
        {"--jobs", "0", letter_},
        {"--jobs", "many", letter_},
        {"--buffer-kib", "-3", letter_},
        {"--charset", "NO-SUCH-CHARSET", letter_},
        {"--frobnicate", letter_},
        {"--format"},
        {"-", "-"},
        {"--no-page-styles=yes", letter_},
        {"--charset", "UTF-16", letter_},
        {"--charset", "UTF-8", letter_},
        {"--charset", "SHIFT_JIS", letter_},
        {"--skip-existing", letter_},
        {"--manifest", letter_},
        {"--version=2"},
    };
    for (const auto &arguments : cases) {
        ToolRun run = RunSdwcat(arguments);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
        EXPECT_TRUE(run.err.starts_with("sdwcat: ")) << run.err;
        // Holds even for the cases that name a good document: nothing is converted before the
        // arguments have been accepted.
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(SdwcatTest, OptionsAreTakenAsGnuToolsTakeThem) {
    // Each pair sets a short way of writing the arguments against the full one: bundled letters, a
    // unique prefix of a long option, and options after the file. In the third, --no-p is just
    // long enough to tell --no-page-styles from --no-extended.
    struct Case {
        std::vector<std::string> written;
        std::vector<std::string> meant;
    } cases[] = {
        {{"-qh"}, {"--quiet", "--help"}},
        {{"--form", "json", letter_}, {"--format", "json", letter_}},
        {{"--form=json", "--no-p", letter_}, {"--format=json", "--no-page-styles", letter_}},
        {{letter_, "--format", "json"}, {"--format", "json", letter_}},
    };
    for (const Case &c : cases) {
        ToolRun written = RunSdwcat(c.written);
        ToolRun meant = RunSdwcat(c.meant);
        EXPECT_EQ(written.status, 0) << testing::PrintToString(c.written) << written.err;
        EXPECT_EQ(written.out, meant.out) << testing::PrintToString(c.written);
    }
    // Here the prefix fits two options, so the tool must refuse it and list the candidates instead
    // of picking one.
    ToolRun ambiguous = RunSdwcat({"--no", letter_});
    EXPECT_EQ(ambiguous.status, 2);
    EXPECT_TRUE(
        Contains(ambiguous.err, "option --no is ambiguous: --no-page-styles, --no-extended"))
        << ambiguous.err;
    ToolRun unknown = RunSdwcat({"-x", letter_});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(Contains(unknown.err, "unknown option -x")) << unknown.err;
}

TEST_F(SdwcatTest, HelpNamesEveryOption) {
    ToolRun run = RunSdwcat({"--help"});
    EXPECT_EQ(run.status, 0);
    // The list is kept by hand, so a new option is covered only once it is added here.
    for (const char *option : {"--format", "--no-page-styles", "--output-dir", "--jobs",
                               "--stop-every-paragraph", "--charset", "--buffer-kib", "--help",
                               "--manifest", "--skip-existing", "--quiet", "--version"})
        EXPECT_TRUE(Contains(run.out, option)) << option;
}

TEST_F(SdwcatTest, HelpListsEveryFormatWithinTheLineWidth) {
    ToolRun run = RunSdwcat({"--help"});
    for (const char *entry :
         {"text (default): ", "json: ", "jsonl: ", "html: ", "markdown: ", "trace: ",
          "(NAME.txt, .json,\n                          .html, .md or .trace)"})
        EXPECT_TRUE(Contains(run.out, entry)) << entry;
    // Counts bytes, not columns: a character outside ASCII in the help would use up more than one
    // of the 79.
    for (const std::string &line : Lines(run.out)) EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(SdwcatTest, EveryFormatWritesTheSameBytesToItsOutputFile) {
    struct Case {
        const char *format;
        const char *file;
    };
    for (const Case &c : {Case{"text", "letter.txt"}, Case{"json", "letter.json"},
                          Case{"jsonl", "letter.json"}, Case{"trace", "letter.trace"}}) {
        // A new directory for each case, because json and jsonl both write letter.json and the
        // second would otherwise find the first one's file in place.
        ScratchDir out;
        ToolRun run =
            RunSdwcat({"--format", c.format, "--output-dir", out.Path().string(), letter_});
        ASSERT_EQ(run.status, 0) << c.format << run.err;
        EXPECT_EQ(sdwcattest::ReadFile(out.Path() / c.file),
                  RunSdwcat({"--format", c.format, letter_}).out)
            << c.format;
    }
}

TEST_F(SdwcatTest, VersionAndQuiet) {
    ToolRun version = RunSdwcat({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("sdwcat ")) << version.out;
    EXPECT_EQ(version.out.back(), '\n');

    ToolRun quiet = RunSdwcat({"-q", letter_});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, RunSdwcat({letter_}).out);
    EXPECT_EQ(quiet.err, "");
    std::string missing = (dir_.Path() / "missing.sdw").string();
    ToolRun problems = RunSdwcat({"--quiet", letter_, missing});
    EXPECT_EQ(problems.status, 1);
    // Compares the whole of standard error: quiet drops the summary but keeps the error line, and
    // the status still reports the failure.
    EXPECT_EQ(problems.err, "sdwcat: " + missing + ": no such file\n");
}

// Directories and files that cannot be read are errors naming them, counted
// as unreadable, not as documents.
TEST_F(SdwcatTest, UnreadableDirectoriesAndFilesAreErrors) {
    // The tool runs below as a user without privileges, who must be able to pass through the
    // scratch directory; otherwise everything in it would be unreadable, not just the two entries
    // meant to be.
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms::all);
    std::string locked =
        dir_.Write("walk/locked/inner.sdw", sdwcattest::SampleLetterBytes()).parent_path().string();
    std::string closed = dir_.Write("closed.sdw", sdwcattest::SampleLetterBytes()).string();
    std::string open = dir_.Write("walk/open.sdw", sdwcattest::SampleLetterBytes()).string();
    for (const char *path : {"walk", "walk/locked/inner.sdw"})
        std::filesystem::permissions(dir_.Path() / path, std::filesystem::perms::all);
    // Closed only after the file inside has been given its permissions, since an ordinary user can
    // no longer reach it afterwards.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    std::filesystem::permissions(closed, std::filesystem::perms::none);
    // Run without privileges because root is not held back by permission bits and would read both.
    ToolRun run = sdwcattest::RunSdwcatUnprivileged({(dir_.Path() / "walk").string(), closed});
    // Restored before any check, as the skip below leaves the test early and an ordinary user
    // could not empty a directory without permissions. The closed file needs no such step:
    // deleting it depends on its directory's permissions.
    std::filesystem::permissions(locked, std::filesystem::perms::all);
    // By shell convention 126 means a command that cannot be executed and 127 one that is not
    // found, so sdwcat itself never ran.
    if (run.status == 126 || run.status == 127)
        GTEST_SKIP() << "sdwcat cannot be run without privileges from where it was built: "
                     << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        Contains(run.err, "sdwcat: " + locked + ": cannot search directory: Permission denied\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "sdwcat: " + closed + ": Permission denied\n")) << run.err;
    // The two unreadable entries are the locked directory and the closed file. The letter inside
    // the locked directory is never seen and so is not counted; the one document is walk/open.sdw.
    EXPECT_TRUE(Contains(run.err, "sdwcat: 1 document, 0 failed, 0 passed over, 2 unreadable,"))
        << run.err;
    EXPECT_EQ(run.out, RunSdwcat({open}).out);
}

// On a terminal the progress bar gives the pace and the time left; -q
// leaves it out with the summary.
TEST_F(SdwcatTest, ProgressOnATerminalShowsRatesAndTimeLeft) {
    std::vector<std::string> arguments = {"--jobs", "2"};
    for (int i = 0; i < 30; ++i) arguments.push_back(letter_);
    ToolRun run = sdwcattest::RunSdwcatOnTerminal(arguments);
    EXPECT_EQ(run.status, 0);
    // The progress bar must not leak into the converted text, which has to equal that of a run
    // without a terminal.
    EXPECT_EQ(run.out, RunSdwcat(arguments).out);
    for (const char *part :
         {"30/30 ", " docs/s ", " MB/s ", " left", "sdwcat: 30 documents, 0 failed"})
        EXPECT_TRUE(Contains(run.err, part)) << part << " in " << run.err;
    arguments.push_back("-q");
    EXPECT_EQ(sdwcattest::RunSdwcatOnTerminal(arguments).err, "");
}

TEST_F(SdwcatTest, StandardInputConvertsLikeTheFile) {
    Bytes bytes = sdwcattest::SampleLetterBytes();
    // Built from the iterator pair so that the zero bytes of the binary file are kept; a C string
    // would end at the first.
    ToolRun run = RunSdwcat({"-"}, std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, RunSdwcat({letter_}).out);
    ToolRun json = RunSdwcat({"--format", "jsonl", "-"}, std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(json.out.starts_with("{\"file\":\"-\"")) << json.out;
}

TEST_F(SdwcatTest, DirectoriesAreSearchedAndDocumentsTakenByContent) {
    ScratchDir tree;
    Bytes letter = sdwcattest::SampleLetterBytes();
    tree.Write("a/first.sdw", letter);
    tree.Write("a/deep/er/RECOVERED.000", letter);  // lost its extension
    tree.Write("a/notes.txt", Bytes(100, 'n'));
    tree.Write("a/sheet.sdw", sdwfixture::BuildOle2({{"Workbook", Bytes(64, 0)}}));
    tree.Write("b/template.vor", letter);
    ToolRun run = RunSdwcat({"--format", "jsonl", tree.Path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> objects = Lines(run.out);
    ASSERT_EQ(objects.size(), 3u);
    // In path order: a/deep/er/RECOVERED.000, a/first.sdw, b/template.vor.
    EXPECT_TRUE(Contains(objects[0], "RECOVERED.000"));
    EXPECT_TRUE(Contains(objects[1], "first.sdw"));
    EXPECT_TRUE(Contains(objects[2], "template.vor"));
    // Five files make 3 documents and 2 passed over: notes.txt, and sheet.sdw, which has the
    // extension but not the Writer stream. Files passed over in a search leave the status at 0.
    EXPECT_TRUE(Contains(run.err, "3 documents, 0 failed, 2 passed over")) << run.err;

    // Named on the command line, the same non-Writer file is an error.
    ToolRun named = RunSdwcat({(tree.Path() / "a/sheet.sdw").string()});
    EXPECT_EQ(named.status, 1);
}

TEST_F(SdwcatTest, OutputDirGetsOneSafelyNamedFilePerDocument) {
    std::string second = dir_.Write("other/letter.sdw", sdwcattest::SampleLetterBytes()).string();
    // Without its extension this name is "..", the parent directory, so the output must fall back
    // to document.trace. The second letter.sdw, from another directory, becomes letter-2.trace
    // instead of overwriting the first.
    std::string dotted = dir_.Write("...sdw", sdwcattest::SampleLetterBytes()).string();
    ScratchDir out;
    // Neither level exists yet, so the tool has to create both.
    std::string outDir = (out.Path() / "new" / "dir").string();
    ToolRun run = RunSdwcat({"--format", "trace", "--output-dir", outDir, letter_, second, dotted});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    std::string trace = RunSdwcat({"--format", "trace", letter_}).out;
    for (const char *name : {"letter.trace", "letter-2.trace", "document.trace"})
        EXPECT_EQ(sdwcattest::ReadFile(std::filesystem::path(outDir) / name), trace) << name;
    // Counting the entries shows that nothing else, such as a temporary file, is left beside the
    // three outputs.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outDir),
                            std::filesystem::directory_iterator()),
              3);
}

TEST_F(SdwcatTest, CharsetAndUnmappedBytes) {
    sdwfixture::WriterDocument document = sdwfixture::SampleLetter();
    // In windows-1252 0xE9 is é, while 0x81 is unassigned and becomes U+FFFD, the bytes EF BF BD.
    // The character count set below matches this text: four letters, a space and the unmapped byte
    // make 6.
    document.paragraphs = {"caf\xE9 \x81"};
    document.statistics->characters = 6;
    std::string path =
        dir_.Write("cafe.sdw", sdwfixture::BuildOle2(sdwfixture::Streams(document))).string();
    ToolRun latin = RunSdwcat({"--no-page-styles", path});
    EXPECT_EQ(latin.status, 0);
    EXPECT_EQ(latin.out, "caf\xC3\xA9 \xEF\xBF\xBD\n");
    EXPECT_TRUE(Contains(
        latin.err, "sdwcat: " + path + ": warning: 1 byte not in windows-1252, shown as U+FFFD\n"))
        << latin.err;
    ToolRun greek = RunSdwcat({"--no-page-styles", "--charset", "ISO-8859-7", path});
    // The same bytes under ISO-8859-7: 0xE9 is the Greek iota, CE B9 in UTF-8, and 0x81 maps to
    // the control character U+0081, written C2 81. Every byte has a mapping, so no warning is due.
    EXPECT_EQ(greek.out, "caf\xCE\xB9 \xC2\x81\n");
    EXPECT_FALSE(Contains(greek.err, "warning"));
}

TEST_F(SdwcatTest, BufferSizeAndJobsDoNotChangeTheOutput) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) files.push_back(letter_);
    // Takes the options by value, so each call appends the format and files to its own copy.
    auto run = [&](std::vector<std::string> options) {
        options.push_back("--format=trace");
        options.insert(options.end(), files.begin(), files.end());
        return RunSdwcat(options);
    };
    ToolRun reference = run({"--jobs", "1"});
    ASSERT_EQ(reference.status, 0);
    // Eight jobs are more than the six files, and the next run joins three jobs with a 1 KiB
    // buffer; both must give the single job's trace byte for byte.
    EXPECT_EQ(run({"--jobs", "8"}).out, reference.out);
    EXPECT_EQ(run({"--jobs", "3", "--buffer-kib", "1"}).out, reference.out);
}

}  // namespace
