// SPDX-License-Identifier: MIT
// What extended delivery says of a body paragraph: its style and whether it
// is a heading or a list item. Kept as runs of paragraphs alike, so a long
// document of few styles costs little memory.
#ifndef SDWHOST_PARAGRAPH_KIND_H
#define SDWHOST_PARAGRAPH_KIND_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sdwhost {

struct ParagraphKind {
    std::optional<uint32_t> style;  // its number among DocumentModel::styleNames
    uint32_t headingLevel = 0;      // 1 to 10 for a heading, else 0
    uint32_t listLevel = 0;         // 1 to 10 for a list item, else 0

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

// The style's name, or an empty text when there is none.
std::string StyleNameOf(const std::vector<std::string> &names, const ParagraphKind &kind);

}  // namespace sdwhost

#endif
