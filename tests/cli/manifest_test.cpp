// SPDX-License-Identifier: MIT
// Every input is accounted for: the --manifest line of each input met (its
// path, size, time stamp, SHA-256, status, reason, warnings and output),
// the summary's counts equal to the manifest's, an object for every
// document in the JSON stream, names that are not UTF-8, and the same
// outputs and manifest whatever --jobs says.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/ole_damage.h"
#include "fixtures/writer_document.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/json_check.h"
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

// What a shell command prints, without its last newline.
std::string CommandOutput(const std::string &command) {
    std::string out;
    if (std::FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string Quoted(const fs::path &path) { return "'" + path.string() + "'"; }

// The text is valid UTF-8 as iconv judges it.
bool IsUtf8(const std::string &text) {
    iconv_t check = iconv_open("UTF-8", "UTF-8");
    std::string copy = text, out(text.size() + 16, '\0');
    char *in = copy.data(), *to = out.data();
    size_t inLeft = copy.size(), outLeft = out.size();
    bool valid =
        iconv(check, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(check);
    return valid;
}

// The value of "key" in a one-line JSON object, as written (a string with
// its quotes, a number, null); empty when the key is not there.
std::string Field(const std::string &object, const std::string &key) {
    size_t at = object.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    at += key.size() + 3;
    size_t end = at;
    if (object[at] == '"') {
        for (end = at + 1; object[end] != '"'; ++end)
            if (object[end] == '\\') ++end;
        ++end;
    } else if (object[at] == '[') {
        end = object.find(']', at) + 1;
    } else {
        end = object.find_first_of(",}", at);
    }
    return object.substr(at, end - at);
}

Bytes Ole2SignatureThenNoise() {
    // Made at full size, then signed: growing an initialised vector makes
    // GCC 12 warn falsely at -O3 (-Wstringop-overread).
    const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    Bytes bytes(3000, 0x5A);
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    return bytes;
}

TEST(Manifest, EveryInputMetHasItsLineAndTheSummaryCountsThem) {
    ScratchDir tree;
    sdwfixture::WriterDocument cafe = sdwfixture::SampleLetter();
    cafe.paragraphs = {"caf\xE9 \x81"};
    cafe.statistics->characters = 6;
    fs::path good = tree.Write("walk/a/good.sdw", sdwcattest::SampleLetterBytes());
    fs::path odd = tree.Write("walk/a/odd.sdw", sdwfixture::BuildOle2(sdwfixture::Streams(cafe)));
    fs::path notes = tree.Write("walk/a/notes.txt", Bytes(100, 'n'));
    fs::path sheet =
        tree.Write("walk/b/sheet.xls", sdwfixture::BuildOle2({{"Workbook", Bytes(64, 0)}}));
    fs::path noise = tree.Write("walk/b/noise.bin", Ole2SignatureThenNoise());
    fs::path refused = tree.Write("refused.sdw", sdwcattest::DamagedLetterBytes());
    fs::path missing = tree.Path() / "missing.sdw";
    fs::path manifest = tree.Path() / "manifest.jsonl";

    ToolRun run = RunSdwcat({"--format", "jsonl", "--manifest", manifest.string(),
                             (tree.Path() / "walk").string(), refused.string(), missing.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> lines = Lines(ReadFile(manifest));
    struct Expected {
        fs::path path;
        const char *status;
        const char *reason;  // the start of it; null: none
    } expected[] = {
        {good, "converted", nullptr},
        {notes, "passed over", "not an OLE2 compound file"},
        {odd, "converted with warnings", nullptr},
        {noise, "unreadable", "damaged OLE2 compound file ("},
        {sheet, "passed over", "not a StarOffice Writer document"},
        {refused, "failed", "damaged OLE2 compound file (directory entry 3 "},
        {missing, "unreadable", "no such file"},
    };
    ASSERT_EQ(lines.size(), std::size(expected)) << ReadFile(manifest);
    std::map<std::string, int> counts;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Expected &e = expected[i];
        const std::string &line = lines[i];
        SCOPED_TRACE(line);
        EXPECT_TRUE(sdwcattest::IsOneJsonValue(line));
        EXPECT_EQ(Field(line, "path"), "\"" + e.path.string() + "\"");
        EXPECT_EQ(Field(line, "status"), "\"" + std::string(e.status) + "\"");
        ++counts[e.status];
        if (e.reason)
            EXPECT_TRUE(Field(line, "reason").starts_with("\"" + std::string(e.reason)));
        else
            EXPECT_EQ(Field(line, "reason"), "null");
        EXPECT_EQ(Field(line, "output"), "null");
        if (e.path == missing) {
            EXPECT_EQ(Field(line, "size"), "null");
            EXPECT_EQ(Field(line, "sha256"), "null");
            continue;
        }
        EXPECT_EQ(Field(line, "size"), std::to_string(fs::file_size(e.path)));
        EXPECT_EQ(Field(line, "sha256"),
                  "\"" + CommandOutput("sha256sum " + Quoted(e.path) + " | cut -d' ' -f1") + "\"");
        EXPECT_EQ(
            Field(line, "mtime"),
            "\"" + CommandOutput("date -u -r " + Quoted(e.path) + " +%Y-%m-%dT%H:%M:%SZ") + "\"");
    }
    EXPECT_EQ(Field(lines[2], "warnings"), "[\"1 byte not in windows-1252, shown as U+FFFD\"]");
    EXPECT_TRUE(Contains(run.err,
                         "sdwcat: 3 documents, 1 failed, 2 passed over, 2 unreadable, "
                         "1 with warnings, "))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "sdwcat: " + noise.string() + ": damaged OLE2 compound file ("))
        << run.err;

    // The JSON stream has an object for every input but those passed over.
    std::vector<std::string> objects = Lines(run.out);
    ASSERT_EQ(objects.size(), 5u) << run.out;
    const char *statuses[] = {"converted", "converted with warnings", "unreadable", "failed",
                              "unreadable"};
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(Field(objects[i], "status"), "\"" + std::string(statuses[i]) + "\"")
            << objects[i];
        EXPECT_TRUE(sdwcattest::IsOneJsonValue(objects[i])) << objects[i];
    }
    EXPECT_EQ(objects[3], "{\"file\":\"" + refused.string() +
                              "\",\"status\":\"failed\",\"error\":\"damaged OLE2 compound file "
                              "(directory entry 3 \\\"SfxDocumentInfo\\\" has an invalid type, "
                              "7)\",\"warnings\":[]}");
    EXPECT_TRUE(Contains(objects[4], "\"error\":\"no such file\""));
}

// A compound file whose structure cannot be read is unreadable, in a walk
// and named alike, unless its name marks it as a Writer document: then it
// failed.
TEST(Manifest, ADamagedCompoundFileIsUnreadableUnlessMarkedAsWriter) {
    ScratchDir dir;
    Bytes letter = sdwcattest::SampleLetterBytes();
    struct Case {
        const char *name;
        Bytes bytes;
        const char *status;
    } cases[] = {
        {"noise.bin", Ole2SignatureThenNoise(), "unreadable"},
        {"noise.sdw", Ole2SignatureThenNoise(), "failed"},
        {"cut.VOR", Bytes(letter.begin(), letter.begin() + 600), "failed"},
        {"cut.000", Bytes(letter.begin(), letter.begin() + 600), "unreadable"},
    };
    for (const Case &c : cases) {
        for (bool walk : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (walk ? " in a walk" : " named"));
            ScratchDir tree;
            fs::path path = tree.Write(std::string("in/") + c.name, c.bytes);
            fs::path manifest = tree.Path() / "manifest.jsonl";
            ToolRun run = RunSdwcat({"--manifest", manifest.string(),
                                     walk ? (tree.Path() / "in").string() : path.string()});
            EXPECT_EQ(run.status, 1);
            std::string line = ReadFile(manifest);
            EXPECT_EQ(Field(line, "status"), "\"" + std::string(c.status) + "\"") << line;
            EXPECT_TRUE(Field(line, "reason").starts_with("\"damaged OLE2 compound file ("))
                << line;
            EXPECT_TRUE(
                Contains(run.err, "sdwcat: " + path.string() + ": damaged OLE2 compound file ("))
                << run.err;
        }
    }
}

TEST(Manifest, AFailedDocumentIsAnIndentedObjectInJsonToo) {
    ScratchDir dir;
    fs::path refused = dir.Write("refused.sdw", sdwcattest::DamagedLetterBytes());
    ToolRun run = RunSdwcat({"--format", "json", refused.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "{\n  \"file\": \"" + refused.string() +
                  "\",\n  \"status\": \"failed\",\n  \"error\": \"damaged OLE2 compound file "
                  "(directory entry 3 \\\"SfxDocumentInfo\\\" has an invalid type, 7)\",\n  "
                  "\"warnings\": []\n}\n");
}

// Out of memory part-way through the body (under a memory limit, swept
// until some runs fail so), a document's JSON is still one whole object that
// says it failed and why, after the paragraphs written before.
TEST(Manifest, ADocumentOutOfMemoryPartWayIsAWholeJsonObject) {
    ScratchDir dir;
    const fs::path letter = dir.Write("letter.sdw", sdwcattest::SampleLetterBytes());
    const fs::path big = dir.Write("big.sdw", sdwcattest::LongLetterBytes(3900));
    // Where the limit strikes depends on the sizes of the first blocks
    // allocated (the JSON head's among them): the classic output, whose
    // head is small, is failed part-way by some limit of the sweep; the
    // extended one only has to stay one whole object.
    bool extended = false;
    auto limited = [&](int kib, const char *format, const fs::path &file) {
        const fs::path out = dir.Path() / "out", err = dir.Path() / "err";
        const std::string command =
            "(ulimit -v " + std::to_string(kib) + "; exec '" + std::string(SDWCAT_PATH) +
            "' --jobs 1 " + (extended ? "" : "--no-extended ") + "--format " + format + " " +
            Quoted(file) + ") > " + Quoted(out) + " 2> " + Quoted(err);
        const int status = std::system(command.c_str());
        ToolRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
    };
    for (const char *format : {"jsonl", "json", "jsonl extended"}) {
        SCOPED_TRACE(format);
        extended = std::string(format).ends_with(" extended");
        if (extended) format = "jsonl";
        int lowest = 0;
        for (int kib = 20000; kib <= 400000 && !lowest; kib += 4000)
            if (limited(kib, format, letter).status == 0) lowest = kib;
        if (!lowest) GTEST_SKIP() << "no memory limit lets sdwcat start here";
        int outOfMemory = 0, partWay = 0, firstWhole = 0;
        auto check = [&](int kib) {
            SCOPED_TRACE(kib);
            ToolRun run = limited(kib, format, big);
            if (run.status == 0 && !firstWhole) firstWhole = kib;
            if (!Contains(run.err, "sdwcat: " + big.string() + ": out of memory\n")) return;
            ++outOfMemory;
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(sdwcattest::IsOneJsonValue(run.out)) << run.out.substr(0, 300);
            EXPECT_TRUE(
                Contains(run.out, std::string(format) == "json"
                                      ? "\"status\": \"failed\",\n  \"error\": \"out of memory\""
                                      : "\"status\":\"failed\",\"error\":\"out of memory\""))
                << run.out.substr(0, 300);
            partWay += Contains(run.out, "paragraph 0 ");
        };
        for (int kib = lowest - 4000; kib <= lowest + 24000; kib += 1000) check(kib);
        // The limits that fail part-way lie in a narrow band (about 100 KiB)
        // below the first that lets the whole document through, which the
        // steps of 1000 KiB may miss: the 1000 KiB below it in finer steps.
        const int whole = firstWhole;
        if (whole)
            for (int kib = whole - 25; kib > whole - 1000; kib -= 25) check(kib);
        EXPECT_GT(outOfMemory, 0);
        if (outOfMemory && !extended) EXPECT_GT(partWay, 0);
    }
}

// A name that is not UTF-8: JSON, JSON lines and the manifest stay valid
// UTF-8, show it with U+FFFD and give its bytes in base64.
TEST(Manifest, ANameThatIsNotUtf8StaysValidAndRecoverable) {
    ScratchDir dir;
    fs::path letter = dir.Write("Br\xE9sil.sdw", sdwcattest::SampleLetterBytes());
    fs::path manifest = dir.Path() / "manifest.jsonl";
    fs::path out = dir.Path() / "out";
    const std::string readable = (dir.Path() / "Br\xEF\xBF\xBDsil.sdw").string();
    const std::string base64 = CommandOutput("printf %s " + Quoted(letter) + " | base64 -w0");
    ASSERT_FALSE(base64.empty());
    for (const char *format : {"json", "jsonl"}) {
        SCOPED_TRACE(format);
        ToolRun run = RunSdwcat({"--format", format, letter.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(IsUtf8(run.out));
        std::string separator = std::string(format) == "json" ? ": " : ":";
        EXPECT_TRUE(Contains(run.out, "\"file\"" + separator + "\"" + readable + "\"")) << run.out;
        EXPECT_TRUE(Contains(run.out, "\"fileBytes\"" + separator + "\"" + base64 + "\""))
            << run.out;
    }
    ToolRun run =
        RunSdwcat({"--manifest", manifest.string(), "--output-dir", out.string(), letter.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string line = ReadFile(manifest);
    EXPECT_TRUE(IsUtf8(line));
    EXPECT_EQ(Field(line, "path"), "\"" + readable + "\"");
    EXPECT_EQ(Field(line, "pathBytes"), "\"" + base64 + "\"");
    fs::path written = out / "Br\xE9sil.txt";
    EXPECT_TRUE(fs::is_regular_file(written));
    EXPECT_EQ(Field(line, "output"), "\"" + (out / "Br\xEF\xBF\xBDsil.txt").string() + "\"");
    EXPECT_EQ(Field(line, "outputBytes"),
              "\"" + CommandOutput("printf %s " + Quoted(written) + " | base64 -w0") + "\"");
    // A valid name has no Bytes key.
    EXPECT_FALSE(Contains(RunSdwcat({"--format", "jsonl",
                                     dir.Write("ok.sdw", sdwcattest::SampleLetterBytes()).string()})
                              .out,
                          "fileBytes"));
}

// A document whose body stream could not be read to its end is read in
// part: so in the manifest, the JSON and the summary, and the run fails.
TEST(Manifest, ABrokenBodyStreamIsReadInPart) {
    ScratchDir dir;
    fs::path good = dir.Write("in/good.sdw", sdwcattest::SampleLetterBytes());
    fs::path broken =
        dir.Write("in/broken.sdw",
                  sdwfixture::BreakChain(sdwcattest::LongLetterBytes(40), "StarWriterDocument",
                                         sdwfixture::ChainBreak::EndsEarly));
    fs::path manifest = dir.Path() / "manifest.jsonl";
    ToolRun run = RunSdwcat(
        {"--format", "jsonl", "--manifest", manifest.string(), (dir.Path() / "in").string()});
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = Lines(ReadFile(manifest));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Field(lines[0], "status"), "\"read in part\"") << lines[0];
    EXPECT_TRUE(
        Contains(Field(lines[0], "warnings"), "reading StarWriterDocument stopped at byte 512 of "))
        << lines[0];
    EXPECT_EQ(Field(lines[1], "status"), "\"converted\"") << lines[1];
    std::vector<std::string> objects = Lines(run.out);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(Field(objects[0], "status"), "\"read in part\"");
    EXPECT_TRUE(Contains(run.err, "sdwcat: 2 documents, 0 failed, 0 passed over, 1 read in part,"))
        << run.err;
}

// A pipe can be read only once: with a manifest its bytes are read into
// memory, digested and converted from there.
TEST(Manifest, APipeIsDigestedAndConvertedFromOneReading) {
    ScratchDir dir;
    fs::path letter = dir.Write("letter.sdw", sdwcattest::SampleLetterBytes());
    fs::path fifo = dir.Path() / "fifo.sdw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pid_t writer = fork();
    if (writer == 0) {
        ::execl("/bin/sh", "sh", "-c", ("cat " + Quoted(letter) + " > " + Quoted(fifo)).c_str(),
                nullptr);
        _exit(127);
    }
    fs::path manifest = dir.Path() / "manifest.jsonl";
    ToolRun run = RunSdwcat({"--manifest", manifest.string(), fifo.string()});
    ::waitpid(writer, nullptr, 0);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, RunSdwcat({letter.string()}).out);
    std::string line = ReadFile(manifest);
    EXPECT_EQ(Field(line, "status"), "\"converted\"") << line;
    EXPECT_EQ(Field(line, "size"), std::to_string(fs::file_size(letter)));
    EXPECT_EQ(Field(line, "sha256"),
              "\"" + CommandOutput("sha256sum " + Quoted(letter) + " | cut -d' ' -f1") + "\"");
}

std::map<std::string, std::string> TreeContents(const fs::path &root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
    return files;
}

// The corpus and builder-made files, with a failure and a file passed over
// among them.
TEST(Manifest, OneJobOrEightGiveTheSameOutputsAndManifest) {
    ScratchDir dir;
    for (const std::string &file : sdwcattest::CorpusFiles())
        fs::copy_file(
            file, dir.Path() / "in" / "corpus" / fs::path(file).filename(),
            (fs::create_directories(dir.Path() / "in" / "corpus"), fs::copy_options::none));
    for (int i = 0; i < 12; ++i)
        dir.Write("in/made/letter" + std::to_string(i) + ".sdw", sdwcattest::SampleLetterBytes());
    dir.Write("in/made/long.sdw", sdwcattest::LongLetterBytes(1500));
    dir.Write("in/made/refused.sdw", sdwcattest::DamagedLetterBytes());
    dir.Write("in/made/notes.txt", Bytes(10, 'n'));
    const std::string in = (dir.Path() / "in").string();
    for (const char *format : {"text", "jsonl", "trace"}) {
        SCOPED_TRACE(format);
        std::map<std::string, std::string> outputs[2];
        std::string manifests[2], streams[2];
        const char *jobs[] = {"1", "8"};
        for (int run = 0; run < 2; ++run) {
            fs::path manifest = dir.Path() / ("manifest" + std::to_string(run));
            fs::path out = dir.Path() / "out";
            ToolRun toStdout = RunSdwcat({"--format", format, "--jobs", jobs[run], in});
            EXPECT_EQ(toStdout.status, 1);
            streams[run] = toStdout.out;
            ToolRun toFiles = RunSdwcat({"--format", format, "--jobs", jobs[run], "--manifest",
                                         manifest.string(), "--output-dir", out.string(), in});
            EXPECT_EQ(toFiles.status, 1);
            manifests[run] = ReadFile(manifest);
            outputs[run] = TreeContents(out);
            fs::remove_all(out);
        }
        EXPECT_EQ(streams[0], streams[1]);
        EXPECT_EQ(manifests[0], manifests[1]);
        EXPECT_EQ(outputs[0], outputs[1]);
        EXPECT_GE(outputs[0].size(), 13u);
    }
}

}  // namespace
