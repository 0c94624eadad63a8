// SPDX-License-Identifier: MIT
#include "host/paragraph_kind.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace sdwhost {

void AddParagraphKind(std::vector<ParagraphKindRun> &runs, uint64_t index,
                      const ParagraphKind &kind) {
    if (kind == ParagraphKind{}) return;
    if (!runs.empty()) {
        ParagraphKindRun &last = runs.back();
        if (last.kind == kind && last.first + last.count == index) {
            ++last.count;
            return;
        }
    }
    runs.push_back(ParagraphKindRun{index, 1, kind});
}

void ListGrouping::Paragraph(ParagraphKind &kind) {
    const uint32_t level = kind.headingLevel == 0 ? kind.listLevel : 0;
    if (level == 0 || level > std::size(levels_)) {
        inList_ = false;
        return;
    }
    LevelSeen &seen = levels_[level - 1];
    const bool differs = seen.seen && kind.listKind != 0 && seen.kind != 0 &&
                         (seen.kind != kind.listKind || (seen.format != 0 && kind.listFormat != 0 &&
                                                         seen.format != kind.listFormat));
    if (!inList_ || (level == 1 && differs)) {
        current_ = ++lists_;
        for (LevelSeen &each : levels_) each = LevelSeen{};
    }
    inList_ = true;
    if (kind.listKind != 0 && (!seen.seen || seen.kind == 0 || kind.listFormat != 0))
        seen = LevelSeen{true, kind.listKind, kind.listFormat};
    seen.seen = true;
    for (size_t deeper = level; deeper < std::size(levels_); ++deeper) levels_[deeper] = {};
    kind.listId = current_;
}

const ParagraphKind *FindParagraphKind(const std::vector<ParagraphKindRun> &runs, uint64_t index) {
    auto after =
        std::upper_bound(runs.begin(), runs.end(), index,
                         [](uint64_t at, const ParagraphKindRun &run) { return at < run.first; });
    if (after == runs.begin()) return nullptr;
    const ParagraphKindRun &run = *(after - 1);
    return index < run.first + run.count ? &run.kind : nullptr;
}

ParagraphKind KindOfParagraph(const std::vector<ParagraphKindRun> &runs, uint64_t index) {
    const ParagraphKind *kind = FindParagraphKind(runs, index);
    return kind ? *kind : ParagraphKind{};
}

void AddEmphasisStretch(ParagraphKind &kind, uint8_t emphasis, std::string_view text) {
    uint64_t first = 0;
    uint64_t end = 0;
    const char *at = text.data();
    const char *const stop = text.data() + text.size();
    auto [afterFirst, firstError] = std::from_chars(at, stop, first);
    if (firstError != std::errc{} || afterFirst == stop || *afterFirst != ' ') return;
    auto [afterEnd, endError] = std::from_chars(afterFirst + 1, stop, end);
    if (endError != std::errc{} || afterEnd != stop || first >= end) return;
    kind.stretches.push_back(EmphasisRun{first, end, emphasis});
}

std::vector<EmphasisRun> EmphasisRunsOf(const ParagraphKind &kind) {
    std::vector<uint64_t> points;
    for (const EmphasisRun &s : kind.stretches) {
        points.push_back(s.first);
        points.push_back(s.end);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<EmphasisRun> runs;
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
    return runs;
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
