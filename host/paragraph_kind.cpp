// SPDX-License-Identifier: MIT
#include "host/paragraph_kind.h"

#include <algorithm>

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

ParagraphKind KindOfParagraph(const std::vector<ParagraphKindRun> &runs, uint64_t index) {
    auto after =
        std::upper_bound(runs.begin(), runs.end(), index,
                         [](uint64_t at, const ParagraphKindRun &run) { return at < run.first; });
    if (after == runs.begin()) return {};
    const ParagraphKindRun &run = *(after - 1);
    return index < run.first + run.count ? run.kind : ParagraphKind{};
}

std::string StyleNameOf(const std::vector<std::string> &names, const ParagraphKind &kind) {
    if (!kind.style || *kind.style >= names.size()) return {};
    return names[*kind.style];
}

}  // namespace sdwhost
