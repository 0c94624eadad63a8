// SPDX-License-Identifier: MIT
// Damaged and odd inputs, end to end through sdwcat and through the host:
// damaged directories told from foreign files, broken sector chains and
// short reads recorded, side streams salvaged, a body cut short found by its
// statistics, what libgsf logs kept with its document, inputs that are not
// regular files, running out of memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <gsf/gsf-input.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <thread>

#include "fixtures/ole_damage.h"
#include "fixtures/writer_document.h"
#include "host/conversion.h"
#include "host/ole_document.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"

namespace {

using sdwcattest::Contains;
using sdwcattest::Lines;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;
using sdwfixture::Bytes;
using sdwfixture::ChainBreak;
using sdwfixture::DirectoryDamage;
using sdwfixture::WriterDocument;
using sdwhost::ProblemKind;

// Builds Writer documents in memory, harms them in one controlled way, and checks what the
// converter makes of each. The helpers at the top supply an intact letter and variants of its
// stream list; the tests pack these into a compound file, break a chosen part, and pass the bytes
// to ConvertBytes or write them to a scratch directory for ConvertFile and the sdwcat program. The
// results are then compared with the letter's known text, the expected warnings and the exit
// status. Tests over the corpus start from real files instead and skip themselves when there are
// none.
sdwhost::ConversionSettings Settings() {
    // Static because the settings hold only a pointer to the charset, which has to outlive each
    // ConversionSettings returned from here.
    static const sdwhost::Charset charset("windows-1252");
    sdwhost::ConversionSettings settings;
    settings.charset = &charset;
    return settings;
}

// A letter whose body stream spans several 512-byte sectors of the sector
// table, with statistics that count its characters as StarOffice does.
WriterDocument LongLetter() {
    // Starts from the sample letter to keep its other streams and replaces only the paragraphs.
    // The statistics object must already exist in the sample, since its character count is
    // overwritten below.
    WriterDocument letter = sdwfixture::SampleLetter();
    letter.paragraphs.clear();
    uint32_t characters = 0;
    for (int i = 1; i <= 120; ++i) {
        letter.paragraphs.push_back("Paragraph " + std::to_string(i) +
                                    " of the long letter, about the mooring fees.");
        // Counts the text without paragraph ends. Paragraph 1 has 55 characters, those from 10 to
        // 99 have 56 and those from 100 on have 57, so the total is 9*55 + 90*56 + 21*57 = 6732.
        // If this sum drifted from the text, the intact letter could draw a statistics warning and
        // spoil the tests that expect none.
        characters += static_cast<uint32_t>(letter.paragraphs.back().size());
    }
    letter.statistics->characters = characters;
    return letter;
}

// BuildOle2 packs the streams into a container; tests that need to drop or shorten a stream call
// the two steps separately and edit the list in between.
Bytes LongLetterBytes() { return sdwfixture::BuildOle2(sdwfixture::Streams(LongLetter())); }

// Gives the text output expected for the body alone, one line per paragraph. It matches sdwcat's
// output only with --no-page-styles, because the page styles are otherwise printed after the body.
std::string BodyText(const WriterDocument &document) {
    std::string text;
    for (const std::string &paragraph : document.paragraphs) text += paragraph + "\n";
    return text;
}

// Works on its own copy of the list, so one set of streams can serve many cases. A name that is
// not in the list leaves the copy unchanged.
std::vector<sdwfixture::NamedStream> Without(std::vector<sdwfixture::NamedStream> streams,
                                             const std::string &name) {
    std::erase_if(streams, [&](const sdwfixture::NamedStream &s) { return s.name == name; });
    return streams;
}

// Shortens the stream before the container is built, so the sector chain and the recorded size
// agree and only the stream's own content ends too soon. A size above the present one would pad
// with zero bytes instead of cutting.
std::vector<sdwfixture::NamedStream> CutStream(std::vector<sdwfixture::NamedStream> streams,
                                               const std::string &name, size_t size) {
    for (sdwfixture::NamedStream &stream : streams)
        if (stream.name == name) stream.bytes.resize(size);
    return streams;
}

// ---------------------------------------------------------------------------
// Damaged is not "not ours".

TEST(DamagedFileTest, DamagedDirectoryIsNamedOnTheCommandLineAndInAWalk) {
    const Bytes letter = LongLetterBytes();
    // The entry and the kind of damage go to DamageDirectory; the last field is the part of the
    // error message that must name this very damage, closing parenthesis included, so a vaguer
    // message fails.
    struct Case {
        const char *name;
        const char *entry;
        DirectoryDamage how;
        const char *damage;
    } cases[] = {
        {"type", "StarWriterDocument", DirectoryDamage::InvalidType,
         "\"StarWriterDocument\" has an invalid type, 7)"},
        {"link", "SfxDocumentInfo", DirectoryDamage::LinkOutOfRange,
         "\"SfxDocumentInfo\" links to entry 999, which is not in the directory)"},
        {"unlinked", "StarWriterDocument", DirectoryDamage::Unlinked,
         "\"StarWriterDocument\" is not linked into the directory)"},
        {"chain", "Root Entry", DirectoryDamage::ChainLoop, "(the directory's sector chain loops)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case keeps exactly one document under "walk", which the count
        // "1 failed" below relies on.
        ScratchDir dir;
        const std::string file = dir.Write(std::string("walk/") + c.name + ".sdw",
                                           sdwfixture::DamageDirectory(letter, c.entry, c.how))
                                     .string();
        ToolRun named = RunSdwcat({file});
        EXPECT_EQ(named.status, 1);
        EXPECT_TRUE(Contains(named.err, "sdwcat: " + file + ": damaged OLE2 compound file ("))
            << named.err;
        EXPECT_TRUE(Contains(named.err, c.damage)) << named.err;
        EXPECT_FALSE(Contains(named.err, "not a StarOffice Writer document")) << named.err;

        // Given a directory instead of a file, sdwcat finds the document itself. The damaged one
        // must still count as failed, not as passed over, or a walk would drop it without a word.
        ToolRun walk = RunSdwcat({(dir.Path() / "walk").string()});
        EXPECT_EQ(walk.status, 1) << walk.err;
        EXPECT_TRUE(Contains(walk.err, c.damage)) << walk.err;
        EXPECT_TRUE(Contains(walk.err, "1 failed, 0 passed over")) << walk.err;
    }
}

TEST(DamagedFileTest, DamagedFileTellsWhatMarksItAsAWriterDocument) {
    // A container with no Writer stream at all, so that only the file name can mark it. The
    // damaged copy below differs from it in one directory entry, which separates the effect of the
    // damage from that of the name.
    const Bytes plain =
        sdwfixture::BuildOle2({{"Workbook", Bytes(5000, 1)}, {"Other", Bytes(64, 2)}});
    const Bytes damaged = sdwfixture::DamageDirectory(plain, "Other", DirectoryDamage::InvalidType);
    // A CompObj as StarOffice 5 writes it: its clipboard format names the application.
    const std::string compObj =
        std::string("\x01\x00\xfe\xff\x03\x0a\x00\x00\xff\xff\xff\xff", 12) +
        std::string(16, '\x11') + std::string("\x05\x00\x00\x00Text\x00", 9) +
        std::string("\x0f\x00\x00\x00StarWriter 5.0\x00", 19) + std::string(4, '\0');
    // The stream name is written as two literals because a hexadecimal escape takes in every hex
    // digit that follows: "\x01CompObj" would swallow the C. The explicit counts 12, 9 and 19
    // above serve a similar end, keeping the NUL bytes inside the string.
    const Bytes writerCompObj = sdwfixture::BuildOle2({{"\x01"
                                                        "CompObj",
                                                        Bytes(compObj.begin(), compObj.end())},
                                                       {"Other", Bytes(64, 2)}});
    // The kind and the mark are separate answers. A whole foreign container stays NotWriter even
    // when named .sdw, yet is marked; a damaged one is DamagedOle2 whether or not anything marks
    // it. The last case shows that a whole container counts as damaged too when its CompObj names
    // StarWriter but the body is not there.
    struct Case {
        const char *what;
        Bytes bytes;
        std::string name;
        ProblemKind kind;
        bool marked;
    } cases[] = {
        {"foreign, whole", plain, "book.xls", ProblemKind::NotWriter, false},
        {"foreign, whole, named .sdw", plain, "book.sdw", ProblemKind::NotWriter, true},
        {"foreign, damaged", damaged, "book.xls", ProblemKind::DamagedOle2, false},
        {"damaged, named .VOR", damaged, "book.VOR", ProblemKind::DamagedOle2, true},
        {"damaged, with a Writer stream",
         sdwfixture::DamageDirectory(LongLetterBytes(), "SfxDocumentInfo",
                                     DirectoryDamage::InvalidType),
         "letter.bin", ProblemKind::DamagedOle2, true},
        {"damaged, CompObj names StarWriter",
         sdwfixture::DamageDirectory(writerCompObj, "Other", DirectoryDamage::InvalidType),
         "letter.bin", ProblemKind::DamagedOle2, true},
        {"whole, CompObj names StarWriter, no body", writerCompObj, "letter.bin",
         ProblemKind::DamagedOle2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        sdwhost::ConversionResult result =
            sdwhost::ConvertFile(dir.Write(c.name, c.bytes), Settings());
        // Asserted, not expected, because the two checks after it dereference the error.
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->Kind(), c.kind) << result.error->what();
        EXPECT_EQ(result.error->MarkedAsWriter(), c.marked) << result.error->what();
    }
}

// Every byte of the fields of every directory entry of every corpus
// document, changed: the file may convert (in part, with warnings), or be
// named as damaged, but is never taken for a file that is not a document.
TEST(DamagedFileTest, OneByteChangedInACorpusDirectoryIsNeverTakenForAForeignFile) {
    std::vector<std::string> files = sdwcattest::CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        const Bytes original((std::istreambuf_iterator<char>(in)), {});
        int changed = 0;
        // Takes each 128-byte directory entry in turn. Byte 66 of an entry is its object type, and
        // zero there means an unused slot, which holds nothing worth changing.
        for (size_t entry : sdwfixture::DirectoryEntryOffsets(original)) {
            if (original[entry + 66] == 0) continue;
            for (size_t field = 0; field < 128; ++field) {
                if (field >= 80 && field < 116) continue;  // class id, state, times: not read
                Bytes bytes = original;
                // XOR with a nonzero value changes the byte whatever it held, so no round tests an
                // unchanged document; a type of 2, for example, becomes 0x43.
                bytes[entry + field] ^= 0x41;
                // The bytes come without a file name, so an error can be marked as Writer only by
                // what the container holds.
                sdwhost::ConversionResult result = sdwhost::ConvertBytes(bytes, Settings());
                ++changed;
                if (!result.error) continue;
                EXPECT_EQ(result.error->Kind(), ProblemKind::DamagedOle2)
                    << "entry at " << entry << ", byte " << field << ": " << result.error->what();
                // Its CompObj or its StarWriterDocument entry still marks it.
                EXPECT_TRUE(result.error->MarkedAsWriter())
                    << "entry at " << entry << ", byte " << field << ": " << result.error->what();
            }
        }
        // Guards against a loop that tests next to nothing. Each used entry gives 128 - 36 = 92
        // changes, so five entries make 460 and fall short, while six make 552 and pass.
        EXPECT_GT(changed, 500);
    }
}

// The same for every byte of the header after the signature and of the
// first sector of the allocation table.
TEST(DamagedFileTest, OneByteChangedInACorpusHeaderOrAllocationTableIsNeverTakenForAForeignFile) {
    std::vector<std::string> files = sdwcattest::CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        const Bytes original((std::istreambuf_iterator<char>(in)), {});
        // The header's list of allocation table sectors begins at byte 76. Sector numbers start
        // after the 512-byte header, hence the added one: a stored 2 puts the table at (2 + 1) *
        // 512 = 1536. Only the two low bytes of the number are read, which is enough for sectors
        // up to 65535.
        const size_t table = (static_cast<size_t>(original[76] | original[77] << 8) + 1) * 512;
        std::vector<size_t> places;
        // Starts at 8 because a changed signature would rightly make the file something other than
        // OLE2. With the table's 512 bytes this gives 68 + 512 = 580 conversions per document.
        for (size_t at = 8; at < 76; ++at) places.push_back(at);
        for (size_t at = table; at < table + 512; ++at) places.push_back(at);
        for (size_t at : places) {
            Bytes bytes = original;
            bytes[at] ^= 0x41;
            sdwhost::ConversionResult result = sdwhost::ConvertBytes(bytes, Settings());
            if (!result.error) continue;
            // A changed byte may lead to different kinds of error here, so the test excludes the
            // two that would call the document foreign instead of asking for one particular kind.
            EXPECT_NE(result.error->Kind(), ProblemKind::NotWriter)
                << "byte " << at << ": " << result.error->what();
            EXPECT_NE(result.error->Kind(), ProblemKind::NotOle2) << "byte " << at;
        }
    }
}

// A fixed series of corpus documents with a few bytes changed anywhere in
// their header, allocation tables and directory: each converts, or fails
// with its cause named, and none is taken for a file that is not one.
TEST(DamagedFileTest, ScatteredDamageToTheStructureIsNamedOrRead) {
    std::vector<std::string> files = sdwcattest::CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    // The fixed seed makes each run repeat the same damage. The sequence carries on from one
    // document to the next, so adding or removing a corpus file changes the damage done to those
    // sorted after it.
    uint32_t seed = 20261223;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        const Bytes original((std::istreambuf_iterator<char>(in)), {});
        // Collects the offsets of the structure only: the header after its signature, all
        // directory entries and the first allocation table sector. Stream contents are left alone,
        // apart from what such damage makes the reader take for content.
        std::vector<size_t> places;
        for (size_t at = 8; at < 512; ++at) places.push_back(at);
        for (size_t entry : sdwfixture::DirectoryEntryOffsets(original))
            for (size_t at = entry; at < entry + 128; ++at) places.push_back(at);
        const size_t table = (static_cast<size_t>(original[76] | original[77] << 8) + 1) * 512;
        for (size_t at = table; at < table + 512; ++at) places.push_back(at);
        for (int round = 0; round < 200; ++round) {
            // Every round starts again from the original, so damage does not pile up. A round
            // makes one to four changes; places may repeat, and a drawn value may equal the byte
            // already there.
            Bytes bytes = original;
            for (uint32_t changes = 1 + next() % 4; changes; --changes)
                bytes[places[next() % places.size()]] = static_cast<uint8_t>(next() >> 24);
            sdwhost::ConversionResult result = sdwhost::ConvertBytes(bytes, Settings());
            if (!result.error) continue;
            // Only these two kinds are ruled out. HostFailure would mean that the damage had
            // surfaced as a general failure without its cause being named.
            EXPECT_NE(result.error->Kind(), ProblemKind::NotOle2) << result.error->what();
            EXPECT_NE(result.error->Kind(), ProblemKind::HostFailure) << result.error->what();
        }
    }
}

// ---------------------------------------------------------------------------
// Nothing is cut short silently.

TEST(ReadInPartTest, BrokenChainInTheBodyStreamIsRecordedWithTheByteWhereReadingStopped) {
    const WriterDocument letter = LongLetter();
    const Bytes intact = LongLetterBytes();
    // The size of the whole stream as built, which the warning must give after "of" even though
    // fewer bytes were read.
    const std::string size = std::to_string(sdwfixture::BodyStream(letter).size());
    // Paired by index with the causes below, so both arrays must keep the same order and length.
    // The offsets are whole 512-byte sectors: the loop is noticed after two, the early end after
    // one, and a start beyond the file gives none.
    struct Case {
        ChainBreak how;
        const char *warning;
    } cases[] = {
        {ChainBreak::Loop, "reading StarWriterDocument stopped at byte 1024 of "},
        {ChainBreak::EndsEarly, "reading StarWriterDocument stopped at byte 512 of "},
        {ChainBreak::StartPastEnd, "reading StarWriterDocument stopped at byte 0 of "},
    };
    const char *causes[] = {"(its sector chain loops)", "(its sector chain ends early)",
                            "(its sector chain runs past the end of the file)"};
    const std::vector<std::string> expected = Lines(BodyText(letter));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(causes[i]);
        ScratchDir dir;
        const std::string file =
            dir.Write("broken.sdw",
                      sdwfixture::BreakChain(intact, "StarWriterDocument", cases[i].how))
                .string();
        // Leaves the page styles out, so that each printed line is a body paragraph and can be
        // compared by position with the expected lines.
        ToolRun run = RunSdwcat({"--no-page-styles", file});
        EXPECT_TRUE(Contains(
            run.err, "sdwcat: " + file + ": warning: " + cases[i].warning + size + " " + causes[i]))
            << run.err;
        // What was read is the body's beginning: whole paragraphs, the last perhaps cut.
        std::vector<std::string> lines = Lines(run.out);
        // Has to stop the test on failure, since it also keeps the index into the expected lines
        // within range.
        ASSERT_LT(lines.size(), expected.size());
        // The last line is not compared, as the cut may fall inside it. Writing the condition as
        // line + 1 < size also copes with empty output, where size - 1 would wrap round to a huge
        // number.
        for (size_t line = 0; line + 1 < lines.size(); ++line)
            EXPECT_EQ(lines[line], expected[line]);

        ToolRun json = RunSdwcat({"--format", "json", file});
        EXPECT_TRUE(Contains(json.out, cases[i].warning)) << json.out;
        // A partial read is still a conversion: Converted() holds and readInPart is what tells it
        // from a complete one.
        sdwhost::ConversionResult result = sdwhost::ConvertFile(file, Settings());
        EXPECT_TRUE(result.Converted());
        EXPECT_TRUE(result.readInPart);
    }
    // The counterpart of the cases above: the same letter unbroken must give neither flag nor
    // warning. The call to front() in the message runs only if the check fails, that is, when
    // there is a warning to show.
    sdwhost::ConversionResult whole = sdwhost::ConvertBytes(intact, Settings());
    EXPECT_FALSE(whole.readInPart);
    EXPECT_TRUE(whole.warnings.empty()) << whole.warnings.front();
}

// The body's statistics count its characters; a body cut short delivers
// clearly fewer. No intact corpus document is warned about, every cut one is.
TEST(ReadInPartTest, BodyCutShortIsToldByItsStatisticsAndNoIntactCorpusDocumentIs) {
    std::vector<std::string> files = sdwcattest::CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    // All documents go through one run, and the phrase searched for is the one the statistics
    // warning below contains, so a single false alarm anywhere in the corpus fails the test.
    ToolRun intact = RunSdwcat(files);
    EXPECT_FALSE(Contains(intact.err, "statistics count")) << intact.err;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        sdwhost::OleDocument document = sdwhost::OleDocument::FromPath(file);
        // Rebuilds the document from its top-level streams with only the body shortened. The new
        // container is sound, so no broken chain gives the cut away and the statistics are the
        // only evidence left.
        std::vector<sdwfixture::NamedStream> streams;
        GsfInfile *root = document.Root();
        for (int i = 0; i < gsf_infile_num_children(root); ++i) {
            // A libgsf child can be of the infile type without being a directory, in which case
            // its number of children is negative. Both conditions are therefore needed to pass
            // over storages and keep streams.
            sdwhost::GObjectPtr<GsfInput> child(gsf_infile_child_by_index(root, i));
            if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0)
                continue;
            Bytes bytes(static_cast<size_t>(gsf_input_size(child.get())));
            // An empty stream skips the read, because reading zero bytes yields a null pointer and
            // would look like a failure.
            ASSERT_TRUE(bytes.empty() || gsf_input_read(child.get(), bytes.size(), bytes.data()));
            if (std::string(gsf_infile_name_by_index(root, i)) == "StarWriterDocument")
                bytes.resize(bytes.size() * 3 / 10);  // past the statistics, before most text
            streams.push_back({gsf_infile_name_by_index(root, i), std::move(bytes)});
        }
        ScratchDir dir;
        const std::string cut = dir.Write("cut.sdw", sdwfixture::BuildOle2(streams)).string();
        ToolRun run = RunSdwcat({cut});
        // Unlike a broken sector chain, which ends in status 1, a body that is merely short for
        // its statistics gives a warning and status 0.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Contains(run.err, "warning: the body gives ")) << run.err;
        EXPECT_TRUE(Contains(run.err, " characters, but the document's statistics count "))
            << run.err;
    }
}

// Runs sdwcat on a file with standard output into a pipe; once the first
// output has come (sdwcat then waits on the full pipe, part-way through the
// body), changes the file, then reads the rest.
ToolRun RunChangingTheFile(const std::string &file, const std::function<void()> &change,
                           const ScratchDir &io) {
    // The pipe sets the timing. Its capacity is small beside the test's document, so sdwcat blocks
    // while writing and cannot finish before the change is made. If no pipe can be made, the empty
    // result fails the caller's checks.
    int ends[2];
    if (pipe(ends) != 0) return {};
    const std::string err = (io.Path() / "err").string();
    pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(errFd, 2);
        close(ends[0]);
        execl(SDWCAT_PATH, "sdwcat", "--jobs", "1", file.c_str(), static_cast<char *>(nullptr));
        // Reached only if execl fails. _exit ends the child at once, so it neither runs the test
        // program's exit handlers nor carries on with the tests as a second copy.
        _exit(127);
    }
    // The parent must give up its writing end; while any copy stays open, the reading loop below
    // would never see the end of the output.
    close(ends[1]);
    ToolRun run;
    char buffer[65536];
    // Blocks until sdwcat has written something, which proves that the conversion is under way.
    // Changing the file earlier could hit it before it was opened.
    ssize_t count = read(ends[0], buffer, sizeof buffer);
    if (count > 0) run.out.append(buffer, static_cast<size_t>(count));
    change();
    while ((count = read(ends[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, static_cast<size_t>(count));
    close(ends[0]);
    int status = 0;
    // Waits only after the pipe has been drained. Waiting first would hang, with sdwcat stuck on a
    // full pipe and the parent stuck on sdwcat. A child ended by a signal is reported as -1.
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = sdwcattest::ReadFile(err);
    return run;
}

TEST(ReadInPartTest, FileChangedWhileItIsReadIsReadInPart) {
    // Larger than what is read whole into memory: read piece by piece.
    const Bytes big = sdwcattest::LongLetterBytes(6000);
    // Keeps the premise of the test honest: if the letter shrank below 5 MiB, it might be read
    // into memory at once and later changes would go unseen.
    ASSERT_GT(big.size(), 5u << 20);
    // The first change cuts the file to 2 << 20 = 2097152 bytes, the number its warning repeats.
    // The second leaves size and content alone.
    struct Case {
        const char *what;
        std::function<void(const std::string &)> change;
        std::string warning;
    } cases[] = {
        {"truncated",
         [](const std::string &file) { ASSERT_EQ(truncate(file.c_str(), 2 << 20), 0); },
         "the file changed while it was read (" + std::to_string(big.size()) +
             " bytes, now 2097152)"},
        {"overwritten",
         [&](const std::string &file) {
             // The same bytes written again: only the time stamp tells.
             int fd = open(file.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             // Index 0 is the access time, left as it is; index 1 is the modification time, set to
             // a fixed moment long past. Relying on the write alone could leave the stamp equal on
             // a file system with coarse times.
             struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(pwrite(fd, big.data() + 4096, 4096, 4096), 4096);
             ASSERT_EQ(futimens(fd, times), 0);
             close(fd);
         },
         "the file changed while it was read (its modification time moved)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string file = dir.Write("big.sdw", big).string();
        ToolRun run = RunChangingTheFile(
            file, [&] { c.change(file); }, dir);
        // Both changes end in status 1, even the overwriting, where all the text arrives: once the
        // file has moved underneath the reader, the result no longer counts as whole.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "sdwcat: " + file + ": warning: " + c.warning)) << run.err;
        EXPECT_TRUE(Contains(run.err, "1 read in part")) << run.err;
        if (std::string(c.what) == "truncated") {
            EXPECT_TRUE(Contains(
                run.err,
                "sdwcat: " + file + ": warning: reading StarWriterDocument stopped at byte "))
                << run.err;
            EXPECT_LT(Lines(run.out).size(), 6000u);
        } else {
            EXPECT_EQ(Lines(run.out).size(), 6000u + 4);  // the body whole, then the page styles
        }
    }
}

// ---------------------------------------------------------------------------
// Salvage what is intact.

TEST(SalvageTest, BadSideStreamIsReadAsEmptyAndTheBodyStillComes) {
    const WriterDocument letter = LongLetter();
    const auto streams = sdwfixture::Streams(letter);
    const Bytes intact = sdwfixture::BuildOle2(streams);
    // Two groups of cases: streams left out or cut short in a sound container, which give a
    // warning at most, and streams whose sector chain is broken, which also make the document read
    // in part.
    struct Case {
        const char *what;
        Bytes bytes;
        std::string warning;  // empty: none
        bool properties;      // the document information is delivered
        bool readInPart = false;
    } cases[] = {
        {"no SfxDocumentInfo", sdwfixture::BuildOle2(Without(streams, "SfxDocumentInfo")),
         "no SfxDocumentInfo stream; the document is read without its document information", false},
        {"no SwPageStyleSheets", sdwfixture::BuildOle2(Without(streams, "SwPageStyleSheets")),
         "no SwPageStyleSheets stream; the document is read without its page styles", true},
        {"no VersionList", sdwfixture::BuildOle2(Without(streams, "VersionList")), "", true},
        {"SfxDocumentInfo unreadable",
         sdwfixture::BreakChain(intact, "SfxDocumentInfo", ChainBreak::EndsEarly),
         "the SfxDocumentInfo stream cannot be read (reading stopped at byte 64 of ", false, true},
        {"SwPageStyleSheets unreadable",
         sdwfixture::BreakChain(intact, "SwPageStyleSheets", ChainBreak::StartPastEnd),
         "the SwPageStyleSheets stream cannot be read (reading stopped at byte 0 of ", true, true},
        {"VersionList unreadable",
         sdwfixture::BreakChain(intact, "VersionList", ChainBreak::EndsEarly),
         "the VersionList stream cannot be read (reading stopped at byte 64 of ", true, true},
        {"SfxDocumentInfo cut short",
         sdwfixture::BuildOle2(CutStream(streams, "SfxDocumentInfo", 300)),
         "the SfxDocumentInfo stream is damaged (cut short: 300 bytes, its fields need ", false},
        {"VersionList cut short", sdwfixture::BuildOle2(CutStream(streams, "VersionList", 20)),
         "the VersionList stream is damaged (cut short in version entry 1 of 2)", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string file = dir.Write("letter.sdw", c.bytes).string();
        ToolRun text = RunSdwcat({"--no-page-styles", file});
        // Only an unreadable stream raises the status to 1; a stream that is absent or too short
        // leaves it at 0. The body text must be identical in every case.
        EXPECT_EQ(text.status, c.readInPart ? 1 : 0) << text.err;
        EXPECT_EQ(text.out, BodyText(letter));
        if (c.warning.empty())
            EXPECT_FALSE(Contains(text.err, "warning")) << text.err;
        else
            EXPECT_TRUE(Contains(text.err, "sdwcat: " + file + ": warning: " + c.warning))
                << text.err;
        ToolRun json = RunSdwcat({"--format", "json", file});
        // Comparing the two booleans checks both directions: the title must appear when the
        // information stream is usable and must not appear when it is not.
        EXPECT_EQ(Contains(json.out, "\"title\": \"Letter to the Harbour Board\""), c.properties);
        EXPECT_FALSE(Contains(json.out, "\\uffff")) << "delivered from no stored bytes";
        EXPECT_FALSE(Contains(json.out, "\"revision\": \"65535\""));
        // The second pattern has no closing quote on purpose, so a longer status that begins with
        // "converted" matches as well.
        EXPECT_TRUE(Contains(
            json.out, c.readInPart ? "\"status\": \"read in part\"" : "\"status\": \"converted"))
            << json.out;
    }
}

// ---------------------------------------------------------------------------
// What libgsf logs.

TEST(LogTest, LibgsfMessagesAreTheWarningsOfTheirOwnDocumentEvenWithManyJobs) {
    ScratchDir dir;
    std::vector<std::string> files;
    std::vector<uint32_t> starts;
    for (int i = 0; i < 16; ++i) {
        // Padding before the body moves its first sector, which libgsf's message names.
        auto streams = sdwfixture::Streams(LongLetter());
        // Begins at 4096 bytes, the size from which a stream lies in ordinary sectors, and grows
        // by one 512-byte sector per document: 8 sectors for the first, 23 for the last. That
        // gives each body a start of its own.
        streams.insert(streams.begin(), {"Padding", Bytes(4096 + 512 * i, 0)});
        Bytes bytes = sdwfixture::BuildOle2(streams);
        // Taken before the chain is broken, and kept at the same index as the file's path, which
        // the check below uses to match a message to its document.
        starts.push_back(sdwfixture::StartSector(bytes, "StarWriterDocument"));
        files.push_back(
            dir.Write("doc" + std::to_string(i) + ".sdw",
                      sdwfixture::BreakChain(bytes, "StarWriterDocument", ChainBreak::Loop))
                .string());
    }
    ToolRun run = RunSdwcat([&] {
        std::vector<std::string> arguments = {"--jobs", "8"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        return arguments;
    }());
    // GLib's default handler prints messages with this mark, so finding it would mean that one got
    // past the program's own logging.
    EXPECT_FALSE(Contains(run.err, "** (")) << "a raw GLib message";
    for (size_t i = 0; i < files.size(); ++i) {
        char number[16];
        // The number in the form the message uses, eight hex digits with leading zeros: sector 12
        // becomes 0x0000000c.
        std::snprintf(number, sizeof number, "0x%08x", starts[i]);
        // At least one libgsf warning must appear for each file, and each one under its name must
        // carry its own start sector. With eight jobs running, a message credited to a
        // neighbouring document would show the wrong number. The colon after the path keeps
        // doc1.sdw apart from longer names.
        bool found = false;
        for (const std::string &line : Lines(run.err))
            if (line.starts_with("sdwcat: " + files[i] + ": warning: libgsf")) {
                found = true;
                EXPECT_TRUE(Contains(line, number)) << line;
            }
        EXPECT_TRUE(found) << files[i] << "\n" << run.err;
    }
}

// ---------------------------------------------------------------------------
// Inputs that are not regular files.

TEST(InputKindTest, FifoProcessSubstitutionAndDeviceAreReadOnce) {
    ScratchDir dir;
    const Bytes letter = sdwcattest::SampleLetterBytes();
    const std::string file = dir.Write("letter.sdw", letter).string();
    const std::string expected = RunSdwcat({file}).out;

    const std::string fifo = (dir.Path() / "letter.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until someone opens it for reading, so the writer needs a
    // thread of its own beside the run of sdwcat. Closing the stream at the end of the lambda
    // gives the reader its end of file.
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out.write(reinterpret_cast<const char *>(letter.data()),
                  static_cast<std::streamsize>(letter.size()));
    });
    ToolRun fromFifo = RunSdwcat({fifo});
    writer.join();
    EXPECT_EQ(fromFifo.status, 0) << fromFifo.err;
    EXPECT_EQ(fromFifo.out, expected);

    // Calls bash by name because popen uses sh, which need not know process substitution. The
    // document then reaches sdwcat as a path to a pipe that cannot be rewound.
    const std::string command =
        "bash -c '\"" + std::string(SDWCAT_PATH) + "\" <(cat \"" + file + "\")'";
    std::string substituted;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            substituted.append(buffer, count);
        EXPECT_EQ(pclose(pipe), 0);
    }
    EXPECT_EQ(substituted, expected);

    ToolRun device = RunSdwcat({"/dev/null"});
    EXPECT_EQ(device.status, 1);
    EXPECT_TRUE(Contains(device.err, "sdwcat: /dev/null: empty file, not an OLE2 compound file"))
        << device.err;
    // This device never ends, so the run returns only if sdwcat gives up on the input without
    // waiting for its end.
    ToolRun zeros = RunSdwcat({"/dev/zero"});
    EXPECT_TRUE(Contains(zeros.err, "sdwcat: /dev/zero: not an OLE2 compound file")) << zeros.err;
}

// ---------------------------------------------------------------------------
// Out of memory.

// Runs out of memory at the body's third paragraph and records every call
// it gets after that.
class StarvedListener : public sdwhost::ConversionListener {
public:
    void BodyBegins(const sdwhost::DocumentModel &) override {}
    void BodyParagraph(std::string_view) override {
        // Tested before the flag is set, so the call that throws is not counted, only calls that
        // come after it.
        if (failed) ++callsAfter;
        if (++paragraphs == 3) {
            failed = true;
            throw std::bad_alloc();
        }
    }
    // Adds one if the failure has already happened and zero if not, since a bool converts to 1 or
    // 0.
    void SpanParagraph(size_t, std::string_view) override { callsAfter += failed; }
    bool WantsSpanText() const override { return true; }
    void TraceText(std::string_view) override { callsAfter += failed; }

    int paragraphs = 0;
    int callsAfter = 0;
    bool failed = false;
};

TEST(OutOfMemoryTest, FailedAllocationStopsTheConversionAtOnce) {
    // Run both ways because the trace gives the listener a further kind of call that could arrive
    // after the failure.
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "with the trace" : "without the trace");
        StarvedListener listener;
        sdwhost::ConversionSettings settings = Settings();
        settings.recordTrace = trace;
        settings.listener = &listener;
        sdwhost::ConversionResult result = sdwhost::ConvertBytes(LongLetterBytes(), settings);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->Kind(), ProblemKind::OutOfMemory);
        EXPECT_STREQ(result.error->what(), "out of memory");
        // Exactly three of the 120 paragraphs: the exception ended the delivery and the third was
        // not tried again.
        EXPECT_EQ(listener.paragraphs, 3);
        EXPECT_EQ(listener.callsAfter, 0);
    }
}

// sdwcat under a limit on its address space (ulimit -v), from the smallest
// at which it converts the sample letter upwards: the 4 MB document either
// converts whole or fails with "out of memory" and nothing else. (Skipped
// where no limit lets sdwcat start, as under AddressSanitizer.)
TEST(OutOfMemoryTest, UnderAMemoryLimitADocumentConvertsOrFailsOutOfMemory) {
    ScratchDir dir;
    const std::string letter = dir.Write("letter.sdw", sdwcattest::SampleLetterBytes()).string();
    const std::string big = dir.Write("big.sdw", sdwcattest::LongLetterBytes(3900)).string();
    // The limit is set inside a subshell and so touches nothing but this run; exec then puts
    // sdwcat in the shell's place, making the exit status its own. Both output files are
    // overwritten by each call, so they are read back before returning.
    auto limited = [&](int kib, const std::string &file) {
        const std::filesystem::path out = dir.Path() / "out", err = dir.Path() / "err";
        const std::string command = "(ulimit -v " + std::to_string(kib) + "; exec \"" +
                                    std::string(SDWCAT_PATH) + "\" --jobs 1 \"" + file +
                                    "\") > \"" + out.string() + "\" 2> \"" + err.string() + "\"";
        const int status = std::system(command.c_str());
        ToolRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = sdwcattest::ReadFile(out);
        run.err = sdwcattest::ReadFile(err);
        return run;
    };
    // Looks for the smallest workable limit in steps of 4000 KiB and stops at the first success.
    // The value depends on the machine and the build, so it is measured, not written down.
    int lowest = 0;
    for (int kib = 20000; kib <= 400000 && !lowest; kib += 4000)
        if (limited(kib, letter).status == 0) lowest = kib;
    if (!lowest) GTEST_SKIP() << "no memory limit lets sdwcat start here";
    const std::string whole = RunSdwcat({"--jobs", "1", big}).out;
    int outOfMemory = 0;
    // Goes in finer steps from just below the found limit to well above it. With a lowest of 40000
    // this tries 36000 to 64000, which is 29 limits.
    for (int kib = lowest - 4000; kib <= lowest + 24000; kib += 1000) {
        SCOPED_TRACE(kib);
        ToolRun run = limited(kib, big);
        if (run.status == 0) {
            EXPECT_EQ(run.out, whole);
            continue;
        }
        // Without this message the program must have failed before it came to the document, so its
        // error may not mention the file. Such limits say nothing about the conversion and are
        // left out of the count.
        if (!Contains(run.err, "sdwcat: " + big + ": out of memory\n")) {
            // Too little to start at all: the loader or the option parser says so.
            EXPECT_FALSE(Contains(run.err, big)) << run.err;
            continue;
        }
        ++outOfMemory;
        EXPECT_EQ(run.status, 1);
        // Text may have been written before memory ran out, but it has to be an exact beginning of
        // the full output, with nothing garbled or left out in between.
        EXPECT_TRUE(whole.starts_with(run.out));
        EXPECT_FALSE(Contains(run.err, "** (")) << run.err;
    }
    // If no limit led to the failure being studied, the loop would pass without having tested it.
    EXPECT_GT(outOfMemory, 0);
}

}  // namespace
