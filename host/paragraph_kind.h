// SPDX-License-Identifier: MIT
// What extended delivery says of a body paragraph: its style, whether it
// is a heading or a list item, and which of its characters are bold,
// italic or underlined. Kept as runs of paragraphs alike, so a long
// document of few styles costs little memory.
#ifndef SDWHOST_PARAGRAPH_KIND_H
#define SDWHOST_PARAGRAPH_KIND_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdwhost {

// What a stretch of a paragraph's characters is set in.
enum EmphasisFlag : uint8_t { kEmphasisBold = 1, kEmphasisItalic = 2, kEmphasisUnderline = 4 };

// Characters [first, end) of a paragraph, counted in code points of its
// text, set in emphasis (EmphasisFlag bits).
struct EmphasisRun {
    uint64_t first;
    uint64_t end;
    uint8_t emphasis;

    bool operator==(const EmphasisRun &) const = default;
};

struct ParagraphKind {
    std::optional<uint32_t> style;  // its number among DocumentModel::styleNames
    uint32_t headingLevel = 0;      // 1 to 10 for a heading, else 0
    uint32_t listLevel = 0;         // 1 to 10 for a list item, else 0
    // Its bold, italic and underline stretches as the filter gave them, one kind at a
    // time (several may overlap); EmphasisRunsOf makes runs of them.
    std::vector<EmphasisRun> stretches;

    bool operator==(const ParagraphKind &) const = default;
};

// Paragraphs [first, first + count) of the body are all of kind.
struct ParagraphKindRun {
    uint64_t first;
    uint64_t count;
    ParagraphKind kind;
};

// Adds paragraph number index (one after those added before) of kind.
void AddParagraphKind(std::vector<ParagraphKindRun> &runs, uint64_t index,
                      const ParagraphKind &kind);

// The kind of body paragraph index: nothing known is a plain paragraph.
ParagraphKind KindOfParagraph(const std::vector<ParagraphKindRun> &runs, uint64_t index);

// Adds a stretch of one kind (an EmphasisFlag) to kind,
// from a property's text "first end"; a text of any other form, or an
// empty stretch, adds nothing.
void AddEmphasisStretch(ParagraphKind &kind, uint8_t emphasis, std::string_view text);

// The paragraph's emphasis as runs in order that neither overlap nor touch
// with the same emphasis, each with all the kinds over it; the characters
// between them are not emphasised.
std::vector<EmphasisRun> EmphasisRunsOf(const ParagraphKind &kind);

// The style's name, or an empty text when there is none.
std::string StyleNameOf(const std::vector<std::string> &names, const ParagraphKind &kind);

}  // namespace sdwhost

#endif
