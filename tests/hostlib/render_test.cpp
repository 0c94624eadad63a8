// SPDX-License-Identifier: MIT
// The host library's renderers through its C interface: each layout is
// sdwcat's, byte for byte, however small the pieces the caller takes; a
// writer that answers non-zero stops the conversion; the texts kept are the
// model's; the text layout written afterwards from a result; the outcomes, the failure object and
// the manifest line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ole_damage.h"
#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "sdwhost.h"
#include "tests/cli/corpus_files.h"

namespace {

using sdwfixture::Bytes;

// Drives the C interface with made letters and corpus files and compares what comes out with the
// output of the sdwcat program, run through a pipe. RenderingOf fills the request, a Taken
// collects the bytes of one output and can ask for a stop, and TempDir holds the files both
// programs read. Where sdwcat cannot serve as the measure, Quoted and Cleaned work out the
// expected text slowly, one character at a time. Results and options are held in unique_ptr with
// the deleters here, so a failed assertion that leaves a test early still frees them.
struct ResultFree {
    void operator()(sdwhost_result *result) const { sdwhost_result_free(result); }
};
using ResultPtr = std::unique_ptr<sdwhost_result, ResultFree>;
struct OptionsFree {
    void operator()(sdwhost_options *options) const { sdwhost_options_free(options); }
};
using OptionsPtr = std::unique_ptr<sdwhost_options, OptionsFree>;

// Makes a new directory when constructed and removes it with its contents when destroyed, so the
// paths from Write are good only as long as the object lives.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/sdwhost-render-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string Write(const std::string &name, const Bytes &bytes) const {
        std::string path = path_ + "/" + name;
        sdwfixture::WriteBytes(path, bytes);
        return path;
    }

private:
    std::string path_;
};

// What sdwcat writes to standard output with these arguments.
std::string Sdwcat(const std::vector<std::string> &arguments) {
    // Each argument stands in single quotes, so the shell passes spaces and other special
    // characters unchanged; an argument must not hold a single quote itself.
    std::string command = std::string("'") + SDWCAT_PATH + "' -q";
    for (const std::string &argument : arguments) command += " '" + argument + "'";
    // Messages are dropped and the exit status is not looked at: only standard output is compared,
    // and that also for documents that fail.
    command += " 2>/dev/null";
    std::FILE *pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    // Reads until fread gives 0. The bytes are appended by count, so a NUL in the output does not
    // cut it short.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

// Takes what a layout writes; with limit set, answers 1 once that many
// bytes have come.
struct Taken {
    std::string bytes;
    size_t calls = 0;
    // 0 means no limit: the writer then never asks for a stop.
    size_t limit = 0;

    // Stores the piece before it looks at the limit, so the piece that reaches the limit is kept
    // and counted. With limit 1 the first piece that is not empty already answers 1.
    static int Take(void *user, const char *bytes, size_t length) {
        Taken &taken = *static_cast<Taken *>(user);
        taken.bytes.append(bytes, length);
        ++taken.calls;
        return taken.limit && taken.bytes.size() >= taken.limit ? 1 : 0;
    }
};

// The record only points to file's characters and to outputs; both must outlive the call that uses
// it. A temporary string as file would leave a dangling pointer once the statement ends.
sdwhost_rendering RenderingOf(const std::string &file, const sdwhost_output *outputs, size_t count,
                              bool fromDirectory = false, bool keep = false) {
    // Starts from all zeros, so fields not set below, such as keep_events, are off.
    sdwhost_rendering rendering{};
    // Tells the library how long the caller's record is; the tests below also pass shorter sizes.
    rendering.size = sizeof rendering;
    rendering.file = file.c_str();
    rendering.from_directory = fromDirectory ? 1 : 0;
    rendering.keep_texts = keep ? 1 : 0;
    rendering.outputs = outputs;
    rendering.output_count = count;
    return rendering;
}

// A letter whose texts hold control characters and a note in its body.
Bytes ControlsLetter() {
    sdwfixture::WriterDocument letter = sdwfixture::SampleLetter();
    letter.info.title = {"title \x1B\x08\x7F\x1D \" \\"};
    // The space after each escape ends it: without the one before "bs", the b would be read as
    // another hex digit of \x1B.
    letter.paragraphs.push_back("esc \x1B bs \x08 del \x7F gs \x1D");
    return sdwfixture::BuildOle2(sdwfixture::Streams(letter));
}

struct LayoutCase {
    sdwhost_layout layout;
    const char *format;  // sdwcat's --format
};
// Pairs each layout's number in the library with the name sdwcat knows it by, so one loop can ask
// both for the same thing.
constexpr LayoutCase kLayouts[] = {
    {SDWHOST_LAYOUT_TEXT, "text"},   {SDWHOST_LAYOUT_JSON, "json"},
    {SDWHOST_LAYOUT_JSONL, "jsonl"}, {SDWHOST_LAYOUT_TRACE, "trace"},
    {SDWHOST_LAYOUT_HTML, "html"},   {SDWHOST_LAYOUT_MARKDOWN, "markdown"}};

// Each path is converted 24 times: six layouts, with extended and page styles each off and on.
TEST(RenderTest, EveryLayoutIsSdwcatsWithEverySetting) {
    TempDir dir;
    std::vector<std::string> paths{dir.Write("controls.sdw", ControlsLetter())};
    const std::vector<std::string> corpus = sdwcattest::CorpusFiles();
    // At most the first 40 corpus files are taken, as every conversion also starts a process. With
    // an empty corpus the made letter is still checked.
    for (size_t i = 0; i < corpus.size() && i < 40; ++i) paths.push_back(corpus[i]);
    for (const std::string &path : paths) {
        for (const LayoutCase &layout : kLayouts) {
            for (int extended = 0; extended < 2; ++extended) {
                for (int pageStyles = 0; pageStyles < 2; ++pageStyles) {
                    SCOPED_TRACE(path + " " + layout.format + " extended " +
                                 std::to_string(extended) + " page styles " +
                                 std::to_string(pageStyles));
                    OptionsPtr options(sdwhost_options_new());
                    sdwhost_options_set_extended(options.get(), extended);
                    sdwhost_options_set_page_styles(options.get(), pageStyles);
                    Taken taken;
                    const sdwhost_output output{layout.layout, Taken::Take, &taken};
                    const sdwhost_rendering rendering = RenderingOf(path, &output, 1);
                    sdwhost_result *result = nullptr;
                    // The return value is left alone on purpose of the comparison: a corpus file
                    // may fail to convert, and what is written for it must still be sdwcat's.
                    sdwhost_render_path(path.c_str(), options.get(), &rendering, &result);
                    ResultPtr held(result);
                    // Extended is always spelled out, on or off, while page styles need an
                    // argument only to turn them off.
                    std::vector<std::string> arguments{"--format", layout.format,
                                                       extended ? "--extended" : "--no-extended"};
                    if (!pageStyles) arguments.push_back("--no-page-styles");
                    arguments.push_back(path);
                    EXPECT_EQ(taken.bytes, Sdwcat(arguments));
                }
            }
        }
    }
}

// Every piece is handed on as it is ready: a body many times the JSON
// writer's piece comes in several calls, and memory gives the same bytes as
// the file.
TEST(RenderTest, ALargeBodyIsWrittenInPieces) {
    TempDir dir;
    sdwfixture::WriterDocument letter = sdwfixture::SampleLetter();
    // Each added paragraph has 28 characters, so the body holds 560000 bytes of text.
    for (int i = 0; i < 20000; ++i) letter.paragraphs.push_back("a paragraph of a long letter");
    const Bytes bytes = sdwfixture::BuildOle2(sdwfixture::Streams(letter));
    const std::string path = dir.Write("long.sdw", bytes);
    Taken fromFile, fromMemory;
    const sdwhost_output file{SDWHOST_LAYOUT_JSONL, Taken::Take, &fromFile};
    const sdwhost_output memory{SDWHOST_LAYOUT_JSONL, Taken::Take, &fromMemory};
    const sdwhost_rendering byPath = RenderingOf(path, &file, 1);
    // The conversion from memory is given the same path as its file name, since the name is part
    // of the JSON and the two outputs are compared whole.
    const sdwhost_rendering byBytes = RenderingOf(path, &memory, 1);
    // Neither options nor a place for the result are passed: null is accepted for both, and the
    // output alone is examined.
    EXPECT_EQ(sdwhost_render_path(path.c_str(), nullptr, &byPath, nullptr), SDWHOST_OK);
    EXPECT_EQ(sdwhost_render_memory(bytes.data(), bytes.size(), nullptr, &byBytes, nullptr),
              SDWHOST_OK);
    EXPECT_GT(fromFile.calls, 5u);
    EXPECT_EQ(fromFile.bytes, fromMemory.bytes);
    // Null options have to match sdwcat's --no-extended, with page styles left on.
    EXPECT_EQ(fromFile.bytes, Sdwcat({"--format", "jsonl", "--no-extended", path}));
}

TEST(RenderTest, AWriterThatAnswersNonZeroStopsTheConversion) {
    TempDir dir;
    sdwfixture::WriterDocument letter = sdwfixture::SampleLetter();
    for (int i = 0; i < 20000; ++i) letter.paragraphs.push_back("a paragraph of a long letter");
    const std::string path =
        dir.Write("long.sdw", sdwfixture::BuildOle2(sdwfixture::Streams(letter)));
    Taken stopping, other;
    // Makes the first piece of the text layout the last: Take answers 1 as soon as one byte has
    // come.
    stopping.limit = 1;
    // The stopping output stands first and a second one beside it, to show that a stop by one
    // writer ends the work for both.
    const sdwhost_output outputs[] = {{SDWHOST_LAYOUT_TEXT, Taken::Take, &stopping},
                                      {SDWHOST_LAYOUT_JSONL, Taken::Take, &other}};
    const sdwhost_rendering rendering = RenderingOf(path, outputs, 2);
    sdwhost_result *result = nullptr;
    EXPECT_EQ(sdwhost_render_path(path.c_str(), nullptr, &rendering, &result),
              SDWHOST_ERROR_STOPPED);
    // A stopped conversion still hands back a result, which carries the message checked below and
    // has to be freed.
    ResultPtr held(result);
    // After the answer that asks for a stop, the same writer must not be called again.
    EXPECT_EQ(stopping.calls, 1u);
    EXPECT_STREQ(sdwhost_result_message(result), "stopped by a callback");
    // The conversion ended within a paragraph of the stop: far from the end.
    EXPECT_LT(other.bytes.size(), 20000u * 10);
}

// With keep_events the text layout is written afterwards from the result
// alone, as sdwcat writes it, with every setting; a writer that answers
// non-zero stops it; a result that kept no events, another layout, a failed
// document (nothing to write) and a caller's record without keep_events.
TEST(RenderTest, TheTextLayoutIsWrittenAfterwardsFromTheResult) {
    TempDir dir;
    std::vector<std::string> paths{dir.Write("controls.sdw", ControlsLetter())};
    const std::vector<std::string> corpus = sdwcattest::CorpusFiles();
    for (size_t i = 0; i < corpus.size() && i < 40; ++i) paths.push_back(corpus[i]);
    for (const std::string &path : paths) {
        for (int extended = 0; extended < 2; ++extended) {
            for (int pageStyles = 0; pageStyles < 2; ++pageStyles) {
                SCOPED_TRACE(path + " extended " + std::to_string(extended) + " page styles " +
                             std::to_string(pageStyles));
                OptionsPtr options(sdwhost_options_new());
                sdwhost_options_set_extended(options.get(), extended);
                sdwhost_options_set_page_styles(options.get(), pageStyles);
                Taken json;
                const sdwhost_output output{SDWHOST_LAYOUT_JSONL, Taken::Take, &json};
                sdwhost_rendering rendering = RenderingOf(path, &output, 1, false, true);
                // The texts kept by keep_texts are not enough for a later rendering; this field
                // asks for the events the text layout is written from.
                rendering.keep_events = 1;
                sdwhost_result *result = nullptr;
                sdwhost_render_path(path.c_str(), options.get(), &rendering, &result);
                ResultPtr held(result);
                Taken text;
                // OK is expected for every path, also for a corpus file that failed; there the
                // text is simply empty, as sdwcat's is.
                EXPECT_EQ(sdwhost_result_render(result, SDWHOST_LAYOUT_TEXT, Taken::Take, &text),
                          SDWHOST_OK);
                std::vector<std::string> arguments{"--format", "text",
                                                   extended ? "--extended" : "--no-extended"};
                if (!pageStyles) arguments.push_back("--no-page-styles");
                arguments.push_back(path);
                EXPECT_EQ(text.bytes, Sdwcat(arguments));
                // A second rendering gives the same bytes, so writing the text does not use up the
                // kept events.
                Taken again;
                sdwhost_result_render(result, SDWHOST_LAYOUT_TEXT, Taken::Take, &again);
                EXPECT_EQ(again.bytes, text.bytes);
            }
        }
    }

    const std::string path = paths.front();
    // An output without a writer is accepted, and its bytes go nowhere. The conversion is made
    // only for the result it leaves.
    const sdwhost_output none{SDWHOST_LAYOUT_JSONL, nullptr, nullptr};
    sdwhost_rendering rendering = RenderingOf(path, &none, 1, false, true);
    rendering.keep_events = 1;
    sdwhost_result *result = nullptr;
    ASSERT_EQ(sdwhost_render_path(path.c_str(), nullptr, &rendering, &result), SDWHOST_OK);
    ResultPtr kept(result);
    // A stop is honoured in the later rendering just as during a conversion: one call, then the
    // error.
    Taken stopping;
    stopping.limit = 1;
    EXPECT_EQ(sdwhost_result_render(result, SDWHOST_LAYOUT_TEXT, Taken::Take, &stopping),
              SDWHOST_ERROR_STOPPED);
    EXPECT_EQ(stopping.calls, 1u);
    Taken other;
    // Only the text layout can be written from a kept result; JSON lines are refused even though
    // the events are there.
    EXPECT_EQ(sdwhost_result_render(result, SDWHOST_LAYOUT_JSONL, Taken::Take, &other),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    // Unlike in the record of a conversion, a null writer is refused here, and so is a null
    // result.
    EXPECT_EQ(sdwhost_result_render(result, SDWHOST_LAYOUT_TEXT, nullptr, nullptr),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_result_render(nullptr, SDWHOST_LAYOUT_TEXT, Taken::Take, &other),
              SDWHOST_ERROR_INVALID_ARGUMENT);

    // Without keep_events, or from a caller's record that ends before it.
    for (size_t size : {sizeof(sdwhost_rendering), offsetof(sdwhost_rendering, keep_events)}) {
        sdwhost_rendering older = RenderingOf(path, &none, 1, false, true);
        older.size = size;
        sdwhost_result *converted = nullptr;
        EXPECT_EQ(sdwhost_render_path(path.c_str(), nullptr, &older, &converted), SDWHOST_OK);
        ResultPtr held(converted);
        EXPECT_EQ(sdwhost_result_render(converted, SDWHOST_LAYOUT_TEXT, Taken::Take, &other),
                  SDWHOST_ERROR_INVALID_ARGUMENT);
        // The refusal concerns the events alone: the document's paragraphs are all there, as many
        // as in the result that kept its events.
        EXPECT_EQ(sdwhost_document_paragraph_count(sdwhost_result_document(converted)),
                  sdwhost_document_paragraph_count(sdwhost_result_document(result)));
    }

    // A document that failed has no text.
    const std::string broken = dir.Write("broken.sdw", Bytes(600, 0x41));
    sdwhost_result *failed = nullptr;
    // The call reports an error and still sets failed, so there is a result to render from and to
    // free.
    EXPECT_NE(sdwhost_render_path(broken.c_str(), nullptr, &rendering, &failed), SDWHOST_OK);
    ResultPtr failedHeld(failed);
    Taken nothing;
    EXPECT_EQ(sdwhost_result_render(failed, SDWHOST_LAYOUT_TEXT, Taken::Take, &nothing),
              SDWHOST_OK);
    EXPECT_EQ(nothing.bytes, "");
    EXPECT_EQ(nothing.bytes, Sdwcat({"--format", "text", broken}));
}

// Asking for layouts must not change the model: the paragraphs and spans kept beside two outputs
// are compared with those of a plain conversion that writes nothing.
TEST(RenderTest, KeptTextsAreTheModelOfAConversionWithoutLayouts) {
    TempDir dir;
    const std::string path = dir.Write("controls.sdw", ControlsLetter());
    for (int extended = 0; extended < 2; ++extended) {
        OptionsPtr options(sdwhost_options_new());
        sdwhost_options_set_extended(options.get(), extended);
        Taken text, json;
        const sdwhost_output outputs[] = {{SDWHOST_LAYOUT_TEXT, Taken::Take, &text},
                                          {SDWHOST_LAYOUT_JSON, Taken::Take, &json}};
        // The last argument sets keep_texts, which the comparison with the converted model depends
        // on.
        const sdwhost_rendering rendering = RenderingOf(path, outputs, 2, false, true);
        sdwhost_result *rendered = nullptr, *converted = nullptr;
        ASSERT_EQ(sdwhost_render_path(path.c_str(), options.get(), &rendering, &rendered),
                  SDWHOST_OK);
        ASSERT_EQ(sdwhost_convert_path(path.c_str(), options.get(), nullptr, nullptr, &converted),
                  SDWHOST_OK);
        ResultPtr a(rendered), b(converted);
        const sdwhost_document *kept = sdwhost_result_document(rendered);
        const sdwhost_document *model = sdwhost_result_document(converted);
        // Checked with ASSERT because the loop below indexes kept by model's count; with fewer
        // paragraphs it would run past the end.
        ASSERT_EQ(sdwhost_document_paragraph_count(kept), sdwhost_document_paragraph_count(model));
        for (size_t i = 0; i < sdwhost_document_paragraph_count(model); ++i)
            EXPECT_STREQ(sdwhost_document_paragraph(kept, i, nullptr),
                         sdwhost_document_paragraph(model, i, nullptr));
        ASSERT_EQ(sdwhost_document_span_count(kept), sdwhost_document_span_count(model));
        // Spans are compared in order, first by type and then paragraph by paragraph, again with
        // the counts checked before any indexing.
        for (size_t i = 0; i < sdwhost_document_span_count(model); ++i) {
            const sdwhost_span *x = sdwhost_document_span(kept, i),
                               *y = sdwhost_document_span(model, i);
            EXPECT_STREQ(sdwhost_span_type(x), sdwhost_span_type(y));
            ASSERT_EQ(sdwhost_span_paragraph_count(x), sdwhost_span_paragraph_count(y));
            for (size_t p = 0; p < sdwhost_span_paragraph_count(y); ++p)
                EXPECT_STREQ(sdwhost_span_paragraph(x, p, nullptr),
                             sdwhost_span_paragraph(y, p, nullptr));
        }
        // No --format is given here, so this also holds sdwcat to text as its default layout.
        EXPECT_EQ(text.bytes, Sdwcat({extended ? "--extended" : "--no-extended", path}));
    }
}

// The rules that choose an input's outcome, and what each layout writes for
// it.
TEST(RenderTest, EachInputGetsSdwcatsStatusAndFailureObject) {
    TempDir dir;
    const Bytes letter = sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter()));
    sdwfixture::WriterDocument longer = sdwfixture::SampleLetter();
    // Adds 100 paragraphs of 30 characters, 3000 bytes of text, so that a StarWriterDocument
    // stream whose chain ends early can still have a readable beginning.
    for (int i = 0; i < 100; ++i) longer.paragraphs.push_back("a paragraph of the long letter");
    // Two outcomes for each input, because a file the user names must be answered for, while one
    // merely met in a directory may be none of ours. The random bytes and the workbook fail when
    // named and are passed over when found; the damaged letter fails either way, since it is still
    // recognised as a document.
    const struct {
        const char *name;
        Bytes bytes;
        sdwhost_outcome named, found;  // named by the user, met in a directory
    } cases[] = {
        {"letter.sdw", letter, SDWHOST_OUTCOME_CONVERTED, SDWHOST_OUTCOME_CONVERTED},
        {"random.sdw", Bytes(3000, 0x5A), SDWHOST_OUTCOME_FAILED, SDWHOST_OUTCOME_PASSED_OVER},
        {"workbook.xls", sdwfixture::BuildOle2({{"Workbook", Bytes(64, 0)}}),
         SDWHOST_OUTCOME_FAILED, SDWHOST_OUTCOME_PASSED_OVER},
        {"damaged.sdw",
         sdwfixture::DamageDirectory(letter, "SfxDocumentInfo",
                                     sdwfixture::DirectoryDamage::InvalidType),
         SDWHOST_OUTCOME_FAILED, SDWHOST_OUTCOME_FAILED},
        {"broken.sdw",
         sdwfixture::BreakChain(sdwfixture::BuildOle2(sdwfixture::Streams(longer)),
                                "StarWriterDocument", sdwfixture::ChainBreak::EndsEarly),
         SDWHOST_OUTCOME_READ_IN_PART, SDWHOST_OUTCOME_READ_IN_PART},
    };
    for (const auto &input : cases) {
        // The same file serves both rounds; only from_directory differs between them.
        const std::string path = dir.Write(input.name, input.bytes);
        for (bool found : {false, true}) {
            SCOPED_TRACE(std::string(input.name) + (found ? " found" : " named"));
            Taken json;
            const sdwhost_output output{SDWHOST_LAYOUT_JSONL, Taken::Take, &json};
            const sdwhost_rendering rendering = RenderingOf(path, &output, 1, found);
            sdwhost_result *result = nullptr;
            sdwhost_render_path(path.c_str(), nullptr, &rendering, &result);
            ResultPtr held(result);
            const sdwhost_outcome outcome = sdwhost_result_outcome(result);
            EXPECT_EQ(outcome, found ? input.found : input.named);
            // The status in the JSON is spelled by the same function that names the outcome, so
            // the two must agree.
            const std::string status = std::string("\"status\":\"") + sdwhost_outcome_name(outcome);
            if (outcome == SDWHOST_OUTCOME_PASSED_OVER)
                EXPECT_EQ(json.bytes, "");
            else
                EXPECT_NE(json.bytes.find(status), std::string::npos) << json.bytes;
            // sdwcat is given the path as an argument, which makes it a named file, so only that
            // round can be compared with it.
            if (!found) EXPECT_EQ(json.bytes, Sdwcat({"--format", "jsonl", "--no-extended", path}));
        }
    }
    Taken missing;
    const sdwhost_output output{SDWHOST_LAYOUT_JSONL, Taken::Take, &missing};
    // A path that cannot be opened still gets a JSON line, with the outcome unreadable instead of
    // failed.
    const std::string gone = "/no/such/file.sdw";
    const sdwhost_rendering rendering = RenderingOf(gone, &output, 1);
    sdwhost_result *result = nullptr;
    sdwhost_render_path(gone.c_str(), nullptr, &rendering, &result);
    ResultPtr held(result);
    EXPECT_EQ(sdwhost_result_outcome(result), SDWHOST_OUTCOME_UNREADABLE);
    EXPECT_EQ(missing.bytes, Sdwcat({"--format", "jsonl", "--no-extended", gone}));
}

// Names and numbers must map to each other both ways. Read in part counts as a problem although
// some text came out; passed over does not.
TEST(RenderTest, OutcomesHaveTheirNamesAndCountAsSdwcatCountsThem) {
    const struct {
        sdwhost_outcome outcome;
        const char *name;
        int problem;
    } outcomes[] = {{SDWHOST_OUTCOME_CONVERTED, "converted", 0},
                    {SDWHOST_OUTCOME_CONVERTED_WITH_WARNINGS, "converted with warnings", 0},
                    {SDWHOST_OUTCOME_READ_IN_PART, "read in part", 1},
                    {SDWHOST_OUTCOME_FAILED, "failed", 1},
                    {SDWHOST_OUTCOME_UNREADABLE, "unreadable", 1},
                    {SDWHOST_OUTCOME_PASSED_OVER, "passed over", 0}};
    for (const auto &each : outcomes) {
        EXPECT_STREQ(sdwhost_outcome_name(each.outcome), each.name);
        EXPECT_EQ(sdwhost_outcome_of_name(each.name), static_cast<int>(each.outcome));
        EXPECT_EQ(sdwhost_outcome_is_problem(each.outcome), each.problem) << each.name;
    }
    // -1 stands for no outcome, for an unknown name and for null alike; the outcomes themselves
    // must therefore not use it.
    EXPECT_EQ(sdwhost_outcome_of_name("ok"), -1);
    EXPECT_EQ(sdwhost_outcome_of_name(nullptr), -1);
}

// Writes a failure without converting anything, for a caller that knows only the file's name and
// what went wrong.
TEST(RenderTest, TheFailureObjectOfAnInputWithoutAConversion) {
    Taken json, text;
    const sdwhost_output outputs[] = {{SDWHOST_LAYOUT_JSONL, Taken::Take, &json},
                                      {SDWHOST_LAYOUT_TEXT, Taken::Take, &text}};
    const std::string file = "a\x1B\xFF.sdw";
    const sdwhost_rendering rendering = RenderingOf(file, outputs, 2);
    const char *warnings[] = {"w\x7F"};
    EXPECT_EQ(sdwhost_render_failure(&rendering, nullptr, SDWHOST_OUTCOME_FAILED,
                                     "worker killed by signal 9", warnings, 1),
              SDWHOST_OK);
    EXPECT_EQ(json.bytes,
              "{\"file\":\"a\\u001B\xEF\xBF\xBD.sdw\",\"fileBytes\":\"YRv/LnNkdw==\","
              "\"status\":\"failed\",\"error\":\"worker killed by signal 9\","
              "\"warnings\":[\"w\\u007F\"]}\n");
    // The text layout has no form for a failure, so its writer gets nothing.
    EXPECT_EQ(text.bytes, "");
}

// JSON's quoting, byte by byte: the escapes sdwcat has always written.
std::string Quoted(const std::string &text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // The length the lead byte promises. 0x80 to 0xC1 get 0: continuation bytes cannot begin a
        // sequence, and C0 and C1 could only begin overlong ones.
        size_t length = byte < 0x80    ? 1
                        : byte >= 0xF0 ? 4
                        : byte >= 0xE0 ? 3
                        : byte >= 0xC2 ? 2
                                       : 0;
        // Leads above F4 would pass U+10FFFF. The length is checked before the loop reads the
        // bytes that follow, so a sequence cut off by the end of the text is invalid and nothing
        // past it is read.
        bool valid = length > 0 && byte <= 0xF4 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid && length > 1) {
            const unsigned char second = static_cast<unsigned char>(text[i + 1]);
            // Four leads narrow the second byte: E0 and F0 to keep out overlong forms, ED the
            // surrogates, F4 what lies above U+10FFFF. So E0 80 AF, ED A0 80 and F4 90 80 80 are
            // all refused.
            valid = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second > 0x9F) &&
                    !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second > 0x8F);
        }
        if (byte >= 0x80) {
            if (valid) {
                out.append(text, i, length);
                // The loop's own ++i steps over the last byte of the sequence.
                i += length - 1;
            } else {
                // One U+FFFD for each bad byte, not for each bad sequence: E2 82 cut short gives
                // two, as 82 is then looked at by itself.
                out += "\xEF\xBF\xBD";
            }
            continue;
        }
        const char *named = byte == '"'    ? "\\\""
                            : byte == '\\' ? "\\\\"
                            : byte == '\n' ? "\\n"
                            : byte == '\t' ? "\\t"
                            : byte == '\r' ? "\\r"
                                           : nullptr;
        char escaped[8];
        if (named)
            out += named;
        else if (byte < 0x20 || byte == 0x7F)
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte), out += escaped;
        else
            out += static_cast<char>(byte);
    }
    return out + "\"";
}

// Every byte, alone and in runs of plain text of every length around it, and
// UTF-8 sequences whole, cut short, overlong and out of range.
TEST(RenderTest, StringsAreQuotedWithSdwcatsEscapes) {
    std::vector<std::string> texts;
    // 256 bytes with eight lengths before and four after make 8192 texts. The lengths lie around 8
    // and 16, where code that takes several bytes at a time changes over to single ones.
    for (int byte = 0; byte < 256; ++byte)
        for (size_t before : {0, 1, 7, 8, 9, 15, 16, 17})
            for (size_t after : {0, 1, 8, 13})
                texts.push_back(std::string(before, 'a') + static_cast<char>(byte) +
                                std::string(after, 'z'));
    // Every sequence stands twice, before a tail and at the very end, so that a cut one is met
    // both with text after it and with none.
    for (const char *sequence :
         {"caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82", "\xC0\xAF",
          "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80\xBF"})
        for (size_t before : {0, 5, 8, 12})
            texts.push_back(std::string(before, 'b') + sequence + "tail of eight" + sequence);
    // Accented text, whose two-byte sequences pass sixteen bytes at a time,
    // with a byte that needs a look at every place around the sixteen: a
    // sequence cut at the end of a stretch, or by an escape, or not one.
    for (const char *odd : {"\"", "\x1F", "\x7F", "\xC3", "\xC2\x80", "\xC1\xBF", "\xE2\x82\xAC",
                            "\xBF", "\xDF", "\xC3\xC3", "\xC3\""})
        for (size_t before = 0; before < 34; ++before)
            texts.push_back(std::string(before, 'a') + "\xC3\xA9t\xC3\xA9 " + odd + "caf\xC3\xA9" +
                            std::string(before % 5, 'z') + "\xC3\xA9");
    std::string everything;
    for (int byte = 0; byte < 256; ++byte) everything += static_cast<char>(byte);
    texts.push_back(everything + everything);
    // Each text is passed as the one warning of a failure object, which gives a string quoted by
    // the library without a document being made for it.
    for (const std::string &text : texts) {
        Taken json;
        const sdwhost_output output{SDWHOST_LAYOUT_JSONL, Taken::Take, &json};
        const std::string file = "f";
        const sdwhost_rendering rendering = RenderingOf(file, &output, 1);
        // Written once without warnings to learn the frame around them. It ends in []} and a line
        // feed, so dropping the last three characters leaves it just after the opening bracket,
        // where the quoted warning and the ending are put back.
        sdwhost_render_failure(&rendering, nullptr, SDWHOST_OUTCOME_FAILED, "r", nullptr, 0);
        const char *warnings[] = {text.c_str()};
        Taken withText;
        const sdwhost_output second{SDWHOST_LAYOUT_JSONL, Taken::Take, &withText};
        const sdwhost_rendering again = RenderingOf(file, &second, 1);
        sdwhost_render_failure(&again, nullptr, SDWHOST_OUTCOME_FAILED, "r", warnings, 1);
        // A warning is a C string: up to its first NUL.
        const std::string expected = json.bytes.substr(0, json.bytes.size() - 3) +
                                     Quoted(std::string(text.c_str())) + "]}\n";
        EXPECT_EQ(withText.bytes, expected);
    }
}

// The line is compared whole, so the order of the members, the escapes and the nulls are all fixed
// by it.
TEST(RenderTest, TheManifestLineIsWrittenInOneCall) {
    const char *warnings[] = {"bs\x08", "plain"};
    sdwhost_manifest_entry entry{};
    entry.size = sizeof entry;
    // The path has a control character and a byte that is not UTF-8, so the line must carry
    // "pathBytes" beside "path".
    entry.path = "dir/\x1D\xFE.sdw";
    entry.has_file_size = 1;
    entry.file_size = 4096;
    entry.has_modified = 1;
    // Seconds since 1970: 924912000 is 10705 days of 86400 seconds exactly, hence midnight at the
    // start of 24 April 1999.
    entry.modified = 924912000;
    entry.sha256 = "ab12";
    entry.outcome = SDWHOST_OUTCOME_READ_IN_PART;
    // An empty reason is written as null, not as an empty string.
    entry.reason = "";
    entry.warnings = warnings;
    entry.warning_count = 2;
    entry.output = "out/x.txt";
    Taken line;
    EXPECT_EQ(sdwhost_write_manifest_line(&entry, Taken::Take, &line), SDWHOST_OK);
    // One call for the whole line, so a writer that passes each call on in one piece keeps lines
    // from being mixed.
    EXPECT_EQ(line.calls, 1u);
    EXPECT_EQ(line.bytes,
              "{\"path\":\"dir/\\u001D\xEF\xBF\xBD.sdw\",\"pathBytes\":\"ZGlyLx3+LnNkdw==\","
              "\"size\":4096,\"mtime\":\"1999-04-24T00:00:00Z\",\"sha256\":\"ab12\","
              "\"status\":\"read in part\",\"reason\":null,\"warnings\":[\"bs\\u0008\",\"plain\"],"
              "\"output\":\"out/x.txt\"}\n");
    // The flags decide, not the values: file_size is still 4096 and modified still set, yet both
    // must come out as null.
    entry.has_file_size = entry.has_modified = 0;
    entry.sha256 = entry.output = nullptr;
    entry.reason = "cannot search directory: Permission denied";
    entry.outcome = SDWHOST_OUTCOME_UNREADABLE;
    // The count alone empties the list; the pointer to the warnings stays set.
    entry.warning_count = 0;
    // Starts over with no bytes and no calls, as Take would otherwise append to the first line.
    line = Taken{};
    EXPECT_EQ(sdwhost_write_manifest_line(&entry, Taken::Take, &line), SDWHOST_OK);
    EXPECT_NE(line.bytes.find("\"size\":null,\"mtime\":null,\"sha256\":null,\"status\":"
                              "\"unreadable\",\"reason\":\"cannot search directory: Permission "
                              "denied\",\"warnings\":[],\"output\":null}\n"),
              std::string::npos)
        << line.bytes;
    // Too short for the fields a manifest line needs, so the entry is refused instead of being
    // read past its stated size.
    entry.size = 8;
    EXPECT_EQ(sdwhost_write_manifest_line(&entry, Taken::Take, &line),
              SDWHOST_ERROR_INVALID_ARGUMENT);
}

TEST(RenderTest, BadRenderingsAreRefused) {
    Taken taken;
    // A layout number the library does not have, as a C caller can pass it.
    sdwhost_output unknown{SDWHOST_LAYOUT_TEXT, Taken::Take, &taken};
    const int nine = 9;
    // Copies the number in as bytes, since C++ has no plain initializer that gives an enumeration
    // a value outside its names here.
    std::memcpy(&unknown.layout, &nine, sizeof nine);
    const std::string file = "x.sdw";
    sdwhost_rendering rendering = RenderingOf(file, &unknown, 1);
    EXPECT_EQ(sdwhost_render_failure(&rendering, nullptr, SDWHOST_OUTCOME_FAILED, "", nullptr, 0),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    // A record of four bytes cannot hold the fields, and the call must turn it down before it
    // reads the file name or the outputs.
    rendering.size = 4;
    // Starts as some pointer that is not null, so the check below can tell that the refused call
    // itself set it to null. It must never be freed or read.
    sdwhost_result *result = reinterpret_cast<sdwhost_result *>(&taken);
    EXPECT_EQ(sdwhost_render_path("x.sdw", nullptr, &rendering, &result),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(result, nullptr);
    // Null bytes are refused as well, here with nothing else given.
    EXPECT_EQ(sdwhost_render_memory(nullptr, 0, nullptr, nullptr, nullptr),
              SDWHOST_ERROR_INVALID_ARGUMENT);
    // Three answers: 1 for a set that can be chosen for reading, "auto" included, 0 for UTF-8, and
    // -1 for a name that is not known.
    EXPECT_EQ(sdwhost_charset_kind("windows-1252"), 1);
    EXPECT_EQ(sdwhost_charset_kind("auto"), 1);
    EXPECT_EQ(sdwhost_charset_kind("UTF-8"), 0);
    EXPECT_EQ(sdwhost_charset_kind("no-such-set"), -1);
}

}  // namespace

namespace {

// HTML's and Markdown's text, character by character as the markups have
// always written it: a lead byte and its continuation bytes decoded, U+FFFD
// for a byte that begins no sequence and for what HTML does not allow (the
// controls but tab and line feed, DEL and the C1 controls, surrogates,
// noncharacters); the format's ASCII characters as it writes them.
std::string Cleaned(const std::string &text, std::string (*ascii)(char)) {
    // Decodes one character at a time, replaces what is not allowed and hands ASCII to the
    // function of the format, so HTML and Markdown share everything but their escapes.
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // A continuation byte also falls through to 3 here; that does no harm, since valid is
        // false for it below and the step is then one byte.
        size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 3;
        // The mask keeps the lead's own bits: 0x1F, 0x0F or 0x07 for one, two or three bytes more.
        // For E2 82 AC the lead gives 2, then 0x82, then 0x20AC.
        char32_t code = lead < 0x80 ? lead : lead & (0x7F >> (extra + 1));
        bool valid = lead < 0x80 || (lead & 0xF8) != 0xF8 && (lead & 0xC0) == 0xC0;
        // With extra bytes still to come, more than extra must be left, counting the lead; this
        // keeps the loop below inside the text.
        if (valid && text.size() - at <= extra) valid = false;
        for (size_t i = 1; valid && i <= extra; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // The mask 0xFFFE finds the last two codes of every plane at once, U+FFFE as well as
        // U+1FFFF. Overlong forms are not singled out: C0 AF decodes to 0x2F and goes on as a
        // slash, unlike in JSON's quoting.
        const bool allowed = valid && (code == '\t' || code == '\n' || code >= 0x20) &&
                             !(code >= 0x7F && code <= 0x9F) &&
                             !(code >= 0xD800 && code <= 0xDFFF) &&
                             !(code >= 0xFDD0 && code <= 0xFDEF) && (code & 0xFFFE) != 0xFFFE &&
                             code <= 0x10FFFF && code != 0xFFFD;
        if (!allowed)
            out += "\xEF\xBF\xBD";
        else if (code < 0x80)
            out += ascii(static_cast<char>(code));
        else
            out.append(text, at, extra + 1);
        // A sequence that is well formed but not allowed is replaced as a whole, so C2 80 gives
        // one U+FFFD. A broken one moves on by a single byte, so E2 82 cut short gives two.
        at += valid ? extra + 1 : 1;
    }
    return out;
}

// Quotes are escaped too, both kinds, so the expected text is the same whether it stands in an
// element or in an attribute.
std::string HtmlAscii(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
    }
    return std::string(1, c);
}

std::string MarkdownAscii(char c) {
    // Must come before the rest: a line break inside a paragraph would end the line in Markdown,
    // so it becomes a space.
    if (c == '\n' || c == '\r') return " ";
    // Every ASCII punctuation character gets a backslash, whether or not it would mean something
    // at that place. The cast is needed because ispunct takes no negative values, which a plain
    // char can have.
    if (std::ispunct(static_cast<unsigned char>(c))) return std::string("\\") + c;
    return std::string(1, c);
}

// If open is missing, the answer says so, and the failed comparison shows the reason. If close is
// missing, the text runs on to the end.
std::string Between(const std::string &text, const std::string &open, const std::string &close) {
    const size_t from = text.find(open);
    if (from == std::string::npos) return "(no " + open + ")";
    const size_t to = text.find(close, from + open.size());
    return text.substr(from + open.size(), to - from - open.size());
}

}  // namespace

// Text that passes sixteen bytes at a time (plain ASCII, accented letters)
// with every byte, and sequences whole, cut, overlong and out of range, at
// each place around the sixteen: as a file name in the HTML's title, and
// (through windows-1252) as the body's paragraphs of the HTML and Markdown.
TEST(RenderTest, HtmlAndMarkdownTextIsCleanedCharacterByCharacter) {
    std::vector<std::string> names;
    std::vector<std::string> odds;
    // Starts at 1 because the name is handed over as a C string, which a NUL would end.
    for (int byte = 1; byte < 256; ++byte) odds.push_back(std::string(1, static_cast<char>(byte)));
    for (const char *sequence :
         {"\xC2\x80", "\xC2\x9F", "\xC2\xA0", "\xC0\xAF", "\xC1\xBF", "\xDF\xBF", "\xE2\x82\xAC",
          "\xE2\x82", "\xED\xA0\x80", "\xEF\xBF\xBE", "\xEF\xB7\x90", "\xF0\x9F\x98\x80",
          "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xC3\xC3", "\xC3<", "\xC3"})
        odds.push_back(sequence);
    // 272 odd pieces at ten distances make 2720 names. The é written in front takes two bytes, so
    // a piece stands at before plus 6: for 14 there are two x, six bytes of "café " and twelve a,
    // which makes 20.
    for (const std::string &odd : odds)
        for (size_t before : {0, 1, 7, 13, 14, 15, 16, 17, 29, 31})
            names.push_back(std::string(before % 3, 'x') +
                            std::string(before - before % 3, 'a').replace(0, 0, "caf\xC3\xA9 ") +
                            odd + "\xC3\xA9t\xC3\xA9" + std::string(before % 5, 'z'));
    for (const std::string &name : names) {
        sdwfixture::WriterDocument document;
        // With an empty title in the document the HTML's title is the file name, which is how an
        // arbitrary byte string gets into it.
        document.info.title = {""};
        document.paragraphs = {"plain"};
        const Bytes bytes = sdwfixture::BuildOle2(sdwfixture::Streams(document));
        Taken html;
        const sdwhost_output output{SDWHOST_LAYOUT_HTML, Taken::Take, &html};
        const sdwhost_rendering rendering = RenderingOf(name, &output, 1);
        ASSERT_EQ(sdwhost_render_memory(bytes.data(), bytes.size(), nullptr, &rendering, nullptr),
                  SDWHOST_OK);
        EXPECT_EQ(Between(html.bytes, "<title>", "</title>"), Cleaned(name, HtmlAscii)) << name;
    }

    sdwfixture::WriterDocument document;
    // The other way in: 255 bytes at seven distances, 1785 paragraphs in one document. Here E9 is
    // é in windows-1252 and reaches the markups as two bytes of UTF-8.
    for (int byte = 1; byte < 256; ++byte)
        for (size_t before : {0, 5, 14, 15, 16, 17, 31})
            document.paragraphs.push_back("caf\xE9" + std::string(before, 'a') +
                                          static_cast<char>(byte) + "r\xE9gime&<b>" +
                                          std::string(before % 4, '*'));
    const Bytes bytes = sdwfixture::BuildOle2(sdwfixture::Streams(document));
    Taken html, markdown;
    const sdwhost_output outputs[] = {{SDWHOST_LAYOUT_HTML, Taken::Take, &html},
                                      {SDWHOST_LAYOUT_MARKDOWN, Taken::Take, &markdown}};
    const std::string file = "letters.sdw";
    // The texts are kept because the expected markup is worked out from the converted paragraphs,
    // not from the bytes put in, which are in another character set.
    const sdwhost_rendering rendering = RenderingOf(file, outputs, 2, false, true);
    sdwhost_result *result = nullptr;
    ASSERT_EQ(sdwhost_render_memory(bytes.data(), bytes.size(), nullptr, &rendering, &result),
              SDWHOST_OK);
    ResultPtr held(result);
    const sdwhost_document *converted = sdwhost_result_document(result);
    // A line break among the bytes makes paragraphs more.
    ASSERT_GE(sdwhost_document_paragraph_count(converted), document.paragraphs.size());
    // The line feed put in front lets the first paragraph be found by the same pattern as the
    // others, which each follow the end of a line.
    const std::string lines = "\n" + markdown.bytes;
    for (size_t i = 0; i < sdwhost_document_paragraph_count(converted); ++i) {
        size_t length = 0;
        // The length is asked for and used, so a paragraph is compared whole whatever bytes it
        // holds.
        const char *text = sdwhost_document_paragraph(converted, i, &length);
        const std::string paragraph(text, length);
        EXPECT_NE(html.bytes.find("<p>" + Cleaned(paragraph, HtmlAscii) + "</p>\n"),
                  std::string::npos)
            << paragraph;
        // Such paragraphs are checked in the HTML only: blank space at the start of a line has a
        // meaning in Markdown, and an empty paragraph leaves no line to look for.
        if (paragraph.empty() || paragraph[0] == ' ' || paragraph[0] == '\t') continue;
        EXPECT_NE(lines.find("\n" + Cleaned(paragraph, MarkdownAscii) + "\n\n"), std::string::npos)
            << paragraph;
    }
}
