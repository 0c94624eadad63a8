// SPDX-License-Identifier: MIT
#include "host/paragraph_kind.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace sdwhost {

namespace {

// Keeps what is known of the body's paragraphs in little room and looks it up again.
// AddParagraphKind takes paragraphs in rising order and lengthens the last run or opens a new one,
// whose kind gets its number from NumberOf through an open-addressed hash table. FindParagraphKind
// goes back by binary search from a paragraph to its run and so to the kind. ListGrouping carries
// state from one paragraph to the next to number the lists, and the emphasis functions parse
// stretches and cut them into runs.
uint64_t Mix(uint64_t hash, uint64_t value) {
    return (hash ^ value) * 0x100000001B3u;  // FNV-1a's prime, a word at a time
}

uint64_t HashOf(const ParagraphKind &kind) {
    uint64_t hash = 0xCBF29CE484222325u;
    // No style counts as 0 and style n as n + 1, so that no style and style 0 differ; widening
    // first keeps the largest number from wrapping to 0.
    hash = Mix(hash, kind.style ? uint64_t{*kind.style} + 1 : 0);
    hash = Mix(hash, uint64_t{kind.headingLevel} << 32 | kind.listLevel);
    hash = Mix(hash, uint64_t{kind.listKind} << 40 |
                         uint64_t{static_cast<uint8_t>(kind.listFormat)} << 32 | kind.listNumber);
    hash = Mix(hash, uint64_t{kind.listLabel} << 32 | kind.listId);
    hash = Mix(hash, static_cast<uint64_t>(kind.breakBefore));
    for (const EmphasisRun &run : kind.stretches)
        hash = Mix(Mix(Mix(hash, run.first), run.end), run.emphasis);
    return hash;
}

// The slots at twice as many, each kind in again.
void Grow(ParagraphKinds &kinds) {
    std::vector<uint32_t> slots(std::max<size_t>(16, 2 * kinds.slots.size()), 0);
    // The size is 16 or a doubling of it, so a power of two, and the mask can stand in for a
    // remainder.
    const size_t mask = slots.size() - 1;
    for (size_t number = 0; number < kinds.hashes.size(); ++number) {
        size_t at = kinds.hashes[number] & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = static_cast<uint32_t>(number + 1);
    }
    kinds.slots = std::move(slots);
}

// The kind's number among kinds.kinds, added when it is new.
uint32_t NumberOf(ParagraphKinds &kinds, const ParagraphKind &kind) {
    // Growing comes before the search, so that the free slot found below is still right for the
    // insertion. It also leaves free slots, without which the search for a new kind would not end.
    // With 16 slots and 8 kinds kept, 18 > 16 doubles them, even if this kind proves to be known.
    if (2 * (kinds.kinds.size() + 1) > kinds.slots.size()) Grow(kinds);
    const uint64_t hash = HashOf(kind);
    const size_t mask = kinds.slots.size() - 1;
    size_t at = hash & mask;
    for (; kinds.slots[at] != 0; at = (at + 1) & mask) {
        const uint32_t number = kinds.slots[at] - 1;
        // Different kinds may share a hash, so equal hashes still need the full comparison.
        if (kinds.hashes[number] == hash && kinds.kinds[number] == kind) return number;
    }
    const auto number = static_cast<uint32_t>(kinds.kinds.size());
    if (kinds.kinds.empty()) {
        kinds.kinds.reserve(16);
        kinds.hashes.reserve(16);
    }
    kinds.kinds.push_back(kind);
    kinds.hashes.push_back(hash);
    kinds.slots[at] = number + 1;
    return number;
}

}  // namespace

void AddParagraphKind(ParagraphKinds &kinds, uint64_t index, const ParagraphKind &kind) {
    std::vector<ParagraphKindRun> &runs = kinds.runs;
    // The kind of the run before, mostly; a kind kept is never plain.
    if (!runs.empty()) {
        ParagraphKindRun &last = runs.back();
        // Only the very next paragraph may lengthen the run, and a full count starts another run
        // instead of wrapping to 0.
        if (last.first + last.count == index && last.count < UINT32_MAX &&
            kinds.kinds[last.kind] == kind) {
            ++last.count;
            return;
        }
    }
    static const ParagraphKind plain{};
    // A plain paragraph leaves a gap: headings at 0, 1 and 3 with a plain 2 become the runs {0, 2}
    // and {3, 1}, which share one kind number.
    if (kind == plain) return;
    if (runs.empty()) runs.reserve(64);  // a short document's, at once
    runs.push_back(ParagraphKindRun{index, 1, NumberOf(kinds, kind)});
}

void ListGrouping::Paragraph(ParagraphKind &kind) {
    // A heading counts as no list item, even if it has a list level.
    const uint32_t level = kind.headingLevel == 0 ? kind.listLevel : 0;
    if (level == 0 || level > std::size(levels_)) {
        inList_ = false;
        return;
    }
    LevelSeen &seen = levels_[level - 1];
    // An unknown kind or format (0) differs from nothing, so an item with missing details does not
    // split a list.
    const bool differs = seen.seen && kind.listKind != 0 && seen.kind != 0 &&
                         (seen.kind != kind.listKind || (seen.format != 0 && kind.listFormat != 0 &&
                                                         seen.format != kind.listFormat));
    // Only a first-level item can split a running list: "1" items, then a first-level "a" of the
    // same kind, go from list 1 to list 2. Clearing the levels also resets the entry that seen
    // refers to.
    if (!inList_ || (level == 1 && differs)) {
        current_ = ++lists_;
        for (LevelSeen &each : levels_) each = LevelSeen{};
    }
    inList_ = true;
    // An item without a format must not wipe out one already noted, or a later change of format
    // would go unnoticed.
    if (kind.listKind != 0 && (!seen.seen || seen.kind == 0 || kind.listFormat != 0))
        seen = LevelSeen{true, kind.listKind, kind.listFormat};
    seen.seen = true;
    for (size_t deeper = level; deeper < std::size(levels_); ++deeper) levels_[deeper] = {};
    kind.listId = current_;
}

const ParagraphKind *FindParagraphKind(const ParagraphKinds &kinds, uint64_t index) {
    const std::vector<ParagraphKindRun> &runs = kinds.runs;
    auto after =
        std::upper_bound(runs.begin(), runs.end(), index,
                         [](uint64_t at, const ParagraphKindRun &run) { return at < run.first; });
    // The run before the first one that begins after index is the only one that can hold it.
    // Without such a run index precedes them all, and the subtraction below would have nothing to
    // work on.
    if (after == runs.begin()) return nullptr;
    const ParagraphKindRun &run = *(after - 1);
    return index - run.first < run.count ? &kinds.kinds[run.kind] : nullptr;
}

ParagraphKind KindOfParagraph(const ParagraphKinds &kinds, uint64_t index) {
    const ParagraphKind *kind = FindParagraphKind(kinds, index);
    return kind ? *kind : ParagraphKind{};
}

void AddEmphasisStretch(ParagraphKind &kind, uint8_t emphasis, std::string_view text) {
    uint64_t first = 0;
    uint64_t end = 0;
    const char *at = text.data();
    const char *const stop = text.data() + text.size();
    auto [afterFirst, firstError] = std::from_chars(at, stop, first);
    // "3 8" gives first 3 and end 8. A sign, a second space, trailing text or a number too large
    // for 64 bits makes the text rejected.
    if (firstError != std::errc{} || afterFirst == stop || *afterFirst != ' ') return;
    auto [afterEnd, endError] = std::from_chars(afterFirst + 1, stop, end);
    if (endError != std::errc{} || afterEnd != stop || first >= end) return;
    kind.stretches.push_back(EmphasisRun{first, end, emphasis});
}

std::vector<EmphasisRun> EmphasisRunsOf(const ParagraphKind &kind) {
    std::vector<EmphasisRun> runs;
    std::vector<uint64_t> points;
    EmphasisRunsOf(kind, runs, points);
    return runs;
}

void EmphasisRunsOf(const ParagraphKind &kind, std::vector<EmphasisRun> &runs,
                    std::vector<uint64_t> &points) {
    runs.clear();
    points.clear();
    for (const EmphasisRun &s : kind.stretches) {
        points.push_back(s.first);
        points.push_back(s.end);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // Bold [0, 5) and italic [3, 8) give the points 0, 3, 5, 8 and the runs [0, 3) bold, [3, 5)
    // both, [5, 8) italic. No stretch begins or ends between neighbouring points, so testing a
    // piece's first character settles all of it.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        uint8_t emphasis = 0;
        for (const EmphasisRun &s : kind.stretches)
            if (s.first <= points[i] && points[i] < s.end) emphasis |= s.emphasis;
        if (emphasis == 0) continue;
        if (!runs.empty() && runs.back().end == points[i] && runs.back().emphasis == emphasis)
            runs.back().end = points[i + 1];
        else
            runs.push_back(EmphasisRun{points[i], points[i + 1], emphasis});
    }
}

const char *BreakName(ParagraphBreak value) {
    switch (value) {
        case ParagraphBreak::Page:
            return "page";
        case ParagraphBreak::Column:
            return "column";
        case ParagraphBreak::None:
            break;
    }
    return nullptr;
}

std::string StyleNameOf(const std::vector<std::string> &names, const ParagraphKind &kind) {
    if (!kind.style || *kind.style >= names.size()) return {};
    return names[*kind.style];
}

}  // namespace sdwhost
