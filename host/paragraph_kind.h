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

// The break before a paragraph (the values of SDWHOST_BREAK_*).
enum class ParagraphBreak : uint8_t { None = 0, Page = 1, Column = 2 };

struct ParagraphKind {
    std::optional<uint32_t> style;  // its number among DocumentModel::styleNames
    uint32_t headingLevel = 0;      // 1 to 10 for a heading, else 0
    uint32_t listLevel = 0;         // 1 to 10 for a list item, else 0
    // A list item's kind (SDWHOST_LIST_* of sdwhost.h: 0 when not known),
    // how its number is written ('1', 'a', 'A', 'i', 'I'; 0: not given),
    // its number (0: none given), its label as shown ("1.", "a)", "•"), as
    // its number in DocumentModel::listLabels, from 1 (0: not known), and
    // the list it belongs to (1, 2, ... in the order the lists begin; see
    // ListGrouping). Kept small: a long document holds a kind per run.
    uint8_t listKind = 0;
    char listFormat = 0;
    uint32_t listNumber = 0;
    uint32_t listLabel = 0;
    uint32_t listId = 0;
    // Its bold, italic and underline stretches as the filter gave them, one kind at a
    // time (several may overlap); EmphasisRunsOf makes runs of them.
    std::vector<EmphasisRun> stretches;
    ParagraphBreak breakBefore = ParagraphBreak::None;

    bool operator==(const ParagraphKind &) const = default;
};

// Groups the body's list items into lists as the filter's interface
// describes: a run of list items in adjacent paragraphs is one list, a
// paragraph that is no list item, a table or a section ends it, and an
// item of the first level whose kind or number format differs from that of
// the first level's item before it begins a new one.
class ListGrouping {
public:
    // Sets the list of the next body paragraph, of kind.
    void Paragraph(ParagraphKind &kind);
    // A table or section begins or ends between paragraphs.
    void Break() { inList_ = false; }
    // The lists of other begin after those of both (a text frame's lists
    // numbered among the body's).
    void CountAfter(ListGrouping &other) {
        lists_ = other.lists_ = lists_ > other.lists_ ? lists_ : other.lists_;
    }

private:
    struct LevelSeen {
        bool seen = false;
        uint8_t kind = 0;
        char format = 0;
    };
    bool inList_ = false;
    uint32_t lists_ = 0;    // lists begun (here or, counted after, in the other grouping)
    uint32_t current_ = 0;  // the list of the items now
    LevelSeen levels_[10];
};

// Paragraphs [first, first + count) of the body are all of the kind
// numbered kind in ParagraphKinds.
struct ParagraphKindRun {
    uint64_t first;
    uint32_t count;
    uint32_t kind;
};

// The body paragraphs' kinds other than plain: runs of paragraphs of one
// kind, in order, and each kind kept once (a long document has many runs but
// few kinds, so a run is 16 bytes).
struct ParagraphKinds {
    std::vector<ParagraphKindRun> runs;
    std::vector<ParagraphKind> kinds;
    // The kinds' numbers by a hash of the kind, without a node a kind: each
    // slot 1 + a number (0: free), at its hash's place or after it, the
    // slots kept at most half full; and each kind's hash.
    std::vector<uint32_t> slots;
    std::vector<uint64_t> hashes;
};

// Adds paragraph number index (one after those added before) of kind.
void AddParagraphKind(ParagraphKinds &kinds, uint64_t index, const ParagraphKind &kind);

// The kind of body paragraph index: nothing known is a plain paragraph.
ParagraphKind KindOfParagraph(const ParagraphKinds &kinds, uint64_t index);
// The same, as kept in kinds; null for a plain paragraph.
const ParagraphKind *FindParagraphKind(const ParagraphKinds &kinds, uint64_t index);

// Adds a stretch of one kind (an EmphasisFlag) to kind,
// from a property's text "first end"; a text of any other form, or an
// empty stretch, adds nothing.
void AddEmphasisStretch(ParagraphKind &kind, uint8_t emphasis, std::string_view text);

// The paragraph's emphasis as runs in order that neither overlap nor touch
// with the same emphasis, each with all the kinds over it; the characters
// between them are not emphasised.
std::vector<EmphasisRun> EmphasisRunsOf(const ParagraphKind &kind);
// The same into runs, with points as room to work in (both kept by a caller
// that writes many paragraphs, so that nothing is allocated once they have
// grown).
void EmphasisRunsOf(const ParagraphKind &kind, std::vector<EmphasisRun> &runs,
                    std::vector<uint64_t> &points);

// The JSON's and HTML's name of a break: "page", "column", or null for none.
const char *BreakName(ParagraphBreak value);

// The style's name, or an empty text when there is none.
std::string StyleNameOf(const std::vector<std::string> &names, const ParagraphKind &kind);

}  // namespace sdwhost

#endif
