// SPDX-License-Identifier: MIT
// The real documents of every Writer generation in the corpus: 3.x and 4.0
// files deliver text without stray record bytes and agree with their own
// statistics; Writer 5 files give exactly the calls they always gave.
// Skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "host/ole_document.h"
#include "tests/cli/corpus_files.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/record_builder.h"

namespace {

using sdwcattest::Lines;
using sdwcattest::RunSdwcat;

// The 7 leading bytes of the body stream's header ("SW3HDR" and a NUL, ...).
std::string LeadOf(const std::string &file) {
    sdwhost::OleDocument document = sdwhost::OleDocument::FromPath(file);
    GsfInput *body = gsf_infile_child_by_name(document.Root(), sdwhost::kBodyStreamName);
    if (body == nullptr) return {};
    std::string lead;
    if (const guint8 *bytes = gsf_input_read(body, 7, nullptr))
        lead.assign(reinterpret_cast<const char *>(bytes), 7);
    g_object_unref(body);
    return lead;
}

bool IsOlderWriter(const std::string &lead) {
    return lead == sdwtest::kWriter3Lead || lead == sdwtest::kWriter4Lead;
}

// What the body delivers, counted as the document's statistics count it:
// every character and every tab; the properties and page styles come
// before the first VwStreamRead and are left out.
struct BodyCount {
    uint64_t characters = 0;
    uint64_t controls = 0;  // character codes below 32: never text
    uint64_t statistics = 0;
    bool hasStatistics = false;
};

BodyCount CountTrace(const std::string &trace) {
    BodyCount count;
    bool inBody = false;
    bool inCharacters = false;
    std::string digits;
    for (const std::string &line : Lines(trace)) {
        if (line == "call VwStreamRead") inBody = true;
        if (line == "OutTagBegin 0xA0010004 20 20") {
            inCharacters = true;
            digits.clear();
        } else if (inCharacters && line.starts_with("OutChar ")) {
            digits += static_cast<char>(std::stoi(line.substr(8)));
        } else if (inCharacters && line.starts_with("OutTagEnd")) {
            inCharacters = false;
            count.statistics = std::stoull(digits);
            count.hasStatistics = true;
        }
        if (!inBody) continue;
        if (line.starts_with("OutSpecialChar ")) ++count.characters;
        if (line.starts_with("OutChar ")) {
            ++count.characters;
            if (std::stoi(line.substr(8)) < 32) ++count.controls;
        }
    }
    return count;
}

TEST(CorpusFamilies, OlderDocumentsDeliverCleanTextThatTheirStatisticsCount) {
    int older = 0;
    for (const std::string &file : sdwcattest::CorpusFiles()) {
        if (!IsOlderWriter(LeadOf(file))) continue;
        SCOPED_TRACE(file);
        ++older;
        sdwcattest::ToolRun run = RunSdwcat({"--format=trace", file});
        ASSERT_EQ(run.status, 0) << run.err;
        BodyCount count = CountTrace(run.out);
        EXPECT_EQ(count.controls, 0u);
        ASSERT_TRUE(count.hasStatistics);
        ASSERT_GT(count.statistics, 0u);
        const double ratio = static_cast<double>(count.characters) / count.statistics;
        EXPECT_NEAR(ratio, 1.0, 0.01) << count.characters << " of " << count.statistics;
    }
    if (older == 0) GTEST_SKIP() << "no Writer 3.x or 4.0 document in the corpus";
}

uint64_t Fnv1a(const std::string &bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

// The traces of the Writer 5 documents of the shared corpus, as the filter
// gave them before it knew of the older layouts.
const std::map<std::string, uint64_t> kWriter5Traces = {
    {"so5-SATZUNG.sdw", 0x1e434d01db55dff9ull},    {"so5-echo.sdw", 0xfc51fb912432c812ull},
    {"so5-go-oox-5.sdw", 0xec10058cd40a08daull},   {"so5-telemarketing.sdw", 0x251c05f96632015dull},
    {"so5-testAnchor.sdw", 0x7058d30d796e908bull}, {"so5-xml-merge.sdw", 0xa1415a0f8c601f95ull},
};

TEST(CorpusFamilies, Writer5DocumentsGiveTheirFormerCalls) {
    int compared = 0;
    for (const std::string &file : sdwcattest::CorpusFiles()) {
        auto known = kWriter5Traces.find(std::filesystem::path(file).filename().string());
        if (known == kWriter5Traces.end()) continue;
        SCOPED_TRACE(file);
        ++compared;
        sdwcattest::ToolRun run = RunSdwcat({"--format=trace", file});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Fnv1a(run.out), known->second);
    }
    if (compared == 0) GTEST_SKIP() << "none of the known Writer 5 documents in the corpus";
}

}  // namespace
