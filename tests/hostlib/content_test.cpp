// SPDX-License-Identifier: MIT
// What the C interface gives of a document's content beyond its plain text
// with extended delivery: comments as spans of their own. On the corpus
// documents, whose facts are the expected values; skipped without them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sdwfilter.h"
#include "sdwhost.h"
#include "tests/cli/corpus_files.h"

namespace {

struct ResultFree {
    void operator()(sdwhost_result *result) const { sdwhost_result_free(result); }
};
using ResultPtr = std::unique_ptr<sdwhost_result, ResultFree>;
struct OptionsFree {
    void operator()(sdwhost_options *options) const { sdwhost_options_free(options); }
};
using OptionsPtr = std::unique_ptr<sdwhost_options, OptionsFree>;

std::string CorpusFile(const std::string &name) {
    for (const std::string &file : sdwcattest::CorpusFiles())
        if (file.size() >= name.size() &&
            file.compare(file.size() - name.size(), name.size(), name) == 0)
            return file;
    return {};
}

ResultPtr Convert(const std::string &path, bool extended) {
    OptionsPtr options(sdwhost_options_new());
    sdwhost_options_set_extended(options.get(), extended ? 1 : 0);
    sdwhost_result *raw = nullptr;
    EXPECT_EQ(sdwhost_convert_path(path.c_str(), options.get(), nullptr, nullptr, &raw),
              SDWHOST_OK);
    return ResultPtr(raw);
}

std::string Paragraph(const sdwhost_document *document, size_t index) {
    size_t length = 0;
    const char *text = sdwhost_document_paragraph(document, index, &length);
    return std::string(text, length);
}

TEST(ContentTest, ACommentIsASpanOfItsOwnAnchoredInTheBody) {
    const std::string file = CorpusFile("so5-testAnchor.sdw");
    if (file.empty()) GTEST_SKIP() << "no corpus";
    ResultPtr result = Convert(file, true);
    const sdwhost_document *document = sdwhost_result_document(result.get());
    ASSERT_NE(document, nullptr);
    for (size_t i = 0; i < sdwhost_document_paragraph_count(document); ++i)
        EXPECT_EQ(Paragraph(document, i).find("the note"), std::string::npos);
    size_t comments = 0;
    for (size_t i = 0; i < sdwhost_document_span_count(document); ++i) {
        const sdwhost_span *span = sdwhost_document_span(document, i);
        if (sdwhost_span_object_kind(span) != VW_OBJECT_COMMENT) {
            EXPECT_EQ(sdwhost_span_comment_date(span), nullptr);
            continue;
        }
        ++comments;
        ASSERT_EQ(sdwhost_span_paragraph_count(span), 1u);
        size_t length = 0;
        const char *text = sdwhost_span_paragraph(span, 0, &length);
        EXPECT_EQ(std::string(text, length), "the note");
        ASSERT_NE(sdwhost_span_comment_date(span), nullptr);
        EXPECT_STREQ(sdwhost_span_comment_date(span), "2017-11-27");
        EXPECT_EQ(sdwhost_span_comment_author(span), nullptr);  // none stored
        uint64_t paragraph = 99, offset = 99;
        ASSERT_EQ(sdwhost_span_anchor(span, &paragraph, &offset), 1);
        EXPECT_EQ(paragraph, 1u);
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(sdwhost_span_part(span), SDWHOST_PART_BODY);
    }
    EXPECT_EQ(comments, 1u);

    // Classic delivery: the comment is a body paragraph.
    ResultPtr classic = Convert(file, false);
    const sdwhost_document *plain = sdwhost_result_document(classic.get());
    bool inBody = false;
    for (size_t i = 0; i < sdwhost_document_paragraph_count(plain); ++i)
        inBody = inBody || Paragraph(plain, i) == "the note";
    EXPECT_TRUE(inBody);
}

}  // namespace
