// SPDX-License-Identifier: MIT
// --output-dir: the input tree mirrored below the output directory,
// nothing written outside it whatever the names and links hold, and runs
// stopped part-way resumed with --skip-existing to the same bytes as a run
// that was never stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/writer_document.h"
#include "tests/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using sdwcattest::Contains;
using sdwcattest::Lines;
using sdwcattest::ReadFile;
using sdwcattest::RunSdwcat;
using sdwcattest::ScratchDir;
using sdwcattest::ToolRun;
using sdwfixture::Bytes;

// Every entry below root, by its path relative to root: the contents of a
// file, "->TARGET" for a link, "/" for a folder.
std::map<std::string, std::string> Tree(const fs::path &root) {
    std::map<std::string, std::string> entries;
    // The iterator does not descend into linked folders by default, so what a link points to is
    // not listed as if it stood below root.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        // Must be asked first: is_directory follows links, so a link to a folder would otherwise
        // be recorded as a plain folder.
        if (entry.is_symlink())
            entries[name] = "->" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "/";
        else
            entries[name] = ReadFile(entry.path());
    }
    return entries;
}

// The names come out in the map's byte order, and expected lists must be written in it:
// "letter-2.txt" stands before "letter.txt" because '-' sorts before '.'.
std::vector<std::string> Names(const std::map<std::string, std::string> &tree) {
    std::vector<std::string> names;
    for (const auto &[name, contents] : tree) names.push_back(name);
    return names;
}

TEST(OutputDir, MirrorsTheTreeBelowEachDirGiven) {
    ScratchDir dir;
    Bytes letter = sdwcattest::SampleLetterBytes();
    dir.Write("archive/1998/letter.sdw", letter);
    dir.Write("archive/1998/old/letter.sdw", letter);
    // This and letter.sdw beside it both come to letter.txt, so one of the two must get the name
    // letter-2.txt instead of overwriting the other.
    dir.Write("archive/1999/letter.vor", letter);
    dir.Write("archive/1999/letter.sdw", letter);
    dir.Write("archive/.hidden/memo.sdw", letter);
    dir.Write("archive/top.sdw", letter);
    // The folders given are mirrored without their own names, so this file and archive/top.sdw
    // meet at the top of the output directory, as top.txt and top-2.txt.
    dir.Write("more/top.sdw", letter);
    // A file given by itself lands directly in the output directory, without the folders of its
    // path.
    fs::path alone = dir.Write("elsewhere/deep/alone.sdw", letter);
    fs::path out = dir.Path() / "out";
    ToolRun run = RunSdwcat({"--output-dir", out.string(), (dir.Path() / "archive").string(),
                             (dir.Path() / "more").string(), alone.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> tree = Tree(out);
    EXPECT_EQ(Names(tree), (std::vector<std::string>{
                               "1998", "1998/letter.txt", "1998/old", "1998/old/letter.txt", "1999",
                               "1999/letter-2.txt", "1999/letter.txt", "_hidden",
                               "_hidden/memo.txt", "alone.txt", "top-2.txt", "top.txt"}));
    // All inputs hold the same bytes, so one conversion to standard output serves as the expected
    // text of every file in the tree.
    const std::string text = RunSdwcat({alone.string()}).out;
    for (const auto &[name, contents] : tree)
        if (contents != "/") EXPECT_EQ(contents, text) << name;
}

// Links planted in the output directory, names with "..", absolute names:
// every file lands inside the output directory, and nothing outside it
// changes.
TEST(OutputDir, NothingIsWrittenOutsideTheOutputDirectory) {
    ScratchDir dir;
    Bytes letter = sdwcattest::SampleLetterBytes();
    fs::path outside = dir.Path() / "outside";
    fs::create_directories(outside);
    // The text "keep" is the tell-tale: a write that followed the planted link to this file would
    // replace it.
    dir.Write("outside/letter.txt", Bytes{'k', 'e', 'e', 'p'});
    dir.Write("in/sub/memo.sdw", letter);
    dir.Write("in/letter.sdw", letter);
    // After the "x/.." the file's own name is "..sdw", which leaves only a dot once the extension
    // is gone. Its output is expected as document.txt.
    fs::path dotted = dir.Write("in/x/../..sdw", letter);
    fs::create_directory_symlink(outside, dir.Path() / "in" / "linked");  // not followed
    fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    fs::create_directory_symlink(outside, out / "sub");              // a folder the tree needs
    fs::create_symlink(outside / "letter.txt", out / "letter.txt");  // an output name
    fs::create_symlink(outside / "stolen", out / ".memo.txt.part");  // a temporary name

    ToolRun run = RunSdwcat({"--output-dir", out.string(), (dir.Path() / "in").string(),
                             dotted.string(), (dir.Path() / "in/sub/../letter.sdw").string()});
    // The run fails because of memo.sdw alone: its folder in the output is a link, which is
    // refused and not followed. The checks below show that the other documents were still written.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "memo.sdw: cannot write " + (out / "sub/memo.txt").string() +
                                      ": Too many levels of symbolic links"))
        << run.err;
    // Compares the whole folder, so a new file such as "stolen" fails the test just as a changed
    // letter.txt does.
    EXPECT_EQ(Tree(outside), (std::map<std::string, std::string>{{"letter.txt", "keep"}}));
    const std::string text = RunSdwcat({dotted.string()}).out;
    EXPECT_EQ(ReadFile(out / "letter.txt"), text);  // the link itself was replaced
    EXPECT_FALSE(fs::is_symlink(out / "letter.txt"));
    EXPECT_EQ(ReadFile(out / "document.txt"), text);
    // letter.sdw is reached twice, through its folder and as in/sub/../letter.sdw. The second
    // output takes a new name and leaves the first in place.
    EXPECT_EQ(ReadFile(out / "letter-2.txt"), text);
    // A name ending in .part may stay only if it is a planted link; a regular file would be a
    // temporary one left behind.
    for (const auto &[name, contents] : Tree(out))
        EXPECT_FALSE(name.ends_with(".part") && !contents.starts_with("->")) << name;
}

// With one job the documents are finished one after the other, so a signal sent after the first
// few outputs finds most of the work still to do.
std::vector<std::string> ArchiveArguments(const ScratchDir &dir, const fs::path &out) {
    return {"--format",
            "json",
            "--jobs",
            "1",
            "--output-dir",
            out.string(),
            (dir.Path() / "in").string()};
}

// Polls until `count` finished files are there. Temporary files end in .part, not .json, and are
// not counted. After 60 seconds it returns without failing, and the caller's own checks have to
// notice that too little was done.
void WaitForOutputs(const fs::path &out, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        size_t done = 0;
        // The output directory may not exist yet, and entries can vanish while they are being
        // listed. The error code turns both into an early end of this round instead of an
        // exception, and the next round starts afresh.
        std::error_code code;
        for (fs::recursive_directory_iterator it(out, code), end; !code && it != end;
             it.increment(code))
            if (it->path().extension() == ".json") ++done;
        if (done >= count) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Stopped with Ctrl-C or killed part-way, then run again with
// --skip-existing: the same files, byte for byte, as a run never stopped.
TEST(OutputDir, AStoppedRunResumesToTheSameOutputs) {
    ScratchDir dir;
    for (int i = 0; i < 24; ++i)
        dir.Write(
            "in/" + std::string(i % 2 ? "odd/" : "even/") + "doc" + std::to_string(i) + ".sdw",
            sdwcattest::LongLetterBytes(2000 + i));  // each some 2 MB of JSON
    dir.Write("in/notes.txt", Bytes(10, 'n'));
    fs::path whole = dir.Path() / "whole";
    ToolRun reference = RunSdwcat(ArchiveArguments(dir, whole));
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::map<std::string, std::string> expected = Tree(whole);

    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        fs::path out = dir.Path() / "resumed";
        fs::path stoppedManifest = dir.Path() / "stopped.jsonl";
        ScratchDir io;
        std::vector<std::string> first = ArchiveArguments(dir, out);
        first.insert(first.end(), {"--manifest", stoppedManifest.string()});
        pid_t child = sdwcattest::StartSdwcat(first, io);
        // Three finished outputs make sure that the resumed run has something to pass over.
        WaitForOutputs(out, 3);
        ::kill(child, signal);
        // Guards the test's premise: a normal exit status would mean that the run ended before the
        // signal arrived and nothing was resumed.
        EXPECT_EQ(sdwcattest::WaitForSdwcat(child), -1);  // it did not finish
        std::map<std::string, std::string> stopped = Tree(out);
        EXPECT_LT(stopped.size(), expected.size());
        for (const auto &[name, contents] : stopped) {
            if (contents == "/") continue;
            if (signal == SIGKILL && name.ends_with(".part")) continue;  // no chance to clean up
            EXPECT_EQ(contents, expected.at(name)) << name;              // complete, or not there
        }
        // The stopped run's manifest has a whole line for each input reported.
        std::vector<std::string> reported = Lines(ReadFile(stoppedManifest));
        // One fewer than the outputs waited for, which leaves room for a signal that arrives
        // between an output's appearance and its manifest line.
        EXPECT_GE(reported.size(), 2u);
        for (const std::string &line : reported) {
            EXPECT_TRUE(line.ends_with("\"}")) << line;
            size_t output = line.find("\"output\":\"");
            ASSERT_NE(output, std::string::npos) << line;
            // The key with its quotes and colon is 10 characters long and the line's closing quote
            // and brace are 2, hence the 12. With the key at 20 in a line of 50, the path starts
            // at 30 and has 18 characters. This relies on "output" being the last field.
            EXPECT_TRUE(fs::is_regular_file(line.substr(output + 10, line.size() - output - 12)))
                << line;
        }

        fs::path manifest = dir.Path() / "manifest.jsonl";
        std::vector<std::string> again = ArchiveArguments(dir, out);
        again.insert(again.end(), {"--skip-existing", "--manifest", manifest.string()});
        ToolRun resumed = RunSdwcat(again);
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        // Equality with the whole tree also means that a .part file left by SIGKILL is gone after
        // the resumed run.
        EXPECT_EQ(Tree(out), expected);
        size_t skipped = 0;
        for (const std::string &line : Lines(ReadFile(manifest)))
            skipped +=
                Contains(line, "\"status\":\"passed over\",\"reason\":\"its output exists\"");
        // The outputs that were complete before the signal must be passed over, and not all 24 may
        // be, or the second run had nothing left to convert.
        EXPECT_GE(skipped, 3u);
        EXPECT_LT(skipped, 24u);
        // The next signal uses the same directory. Outputs left here would satisfy its wait at
        // once.
        fs::remove_all(out);
    }
}

// The option is rejected as a usage error with status 2, as distinct from the 1 of a run in which
// a document failed.
TEST(OutputDir, SkipExistingNeedsAnOutputDirectory) {
    ScratchDir dir;
    fs::path letter = dir.Write("letter.sdw", sdwcattest::SampleLetterBytes());
    ToolRun run = RunSdwcat({"--skip-existing", letter.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "--skip-existing needs --output-dir")) << run.err;
}

}  // namespace
