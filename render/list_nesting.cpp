// SPDX-License-Identifier: MIT
#include "render/list_nesting.h"

#include "sdwfilter.h"

namespace sdwhost {

// Turns a flat run of list items into the steps that open and close nested lists. The open lists
// form a stack whose size is the current depth, and each item first closes what lies deeper than
// its level, then opens what is missing. Since the stack lives on between items, End has to follow
// the last one to close what is still open.
void ListNesting::CloseInnermost(std::vector<ListStep> &steps) {
    const Open &open = open_.back();
    const uint32_t level = static_cast<uint32_t>(open_.size());
    steps.push_back(ListStep{ListStep::kCloseItem, level, open.ordered, open.format, 0, false});
    steps.push_back(ListStep{ListStep::kCloseList, level, open.ordered, open.format, 0, false});
    // Popped last, as open refers to the element that goes.
    open_.pop_back();
}

void ListNesting::Item(const ParagraphKind &kind, std::vector<ListStep> &steps) {
    const uint32_t level = kind.listLevel == 0 ? 1 : kind.listLevel;
    // The entries open together share one listId, so the outermost speaks for them all.
    if (!open_.empty() && open_.front().id != kind.listId) End(steps);
    while (open_.size() > level) CloseInnermost(steps);
    bool ordered = false;
    char format = '1';
    const Open *joined = open_.size() == level ? &open_.back() : nullptr;
    if (kind.listKind != 0) {
        ordered = kind.listKind == VW_LIST_NUMBERED;
        // A numbered item without a format takes that of the list it joins, so that it does not
        // split an 'a' list in two.
        format = kind.listFormat != 0                   ? kind.listFormat
                 : joined && joined->ordered == ordered ? joined->format
                                                        : '1';
    } else if (!open_.empty()) {
        ordered = open_.back().ordered;
        format = open_.back().format;
    }
    if (open_.size() == level) {
        const Open &same = open_.back();
        if (kind.listKind != 0 && (same.ordered != ordered || (ordered && same.format != format)))
            CloseInnermost(steps);
        else
            steps.push_back(
                ListStep{ListStep::kCloseItem, level, same.ordered, same.format, 0, false});
    }
    // From nothing open to level 3: list 1, empty item, list 2, empty item, list 3; the item
    // itself follows the loop. Only its own list gets a start number.
    while (open_.size() < level) {
        const uint32_t depth = static_cast<uint32_t>(open_.size()) + 1;
        const bool itself = depth == level;
        const uint32_t start = itself && ordered ? kind.listNumber : 0;
        steps.push_back(ListStep{ListStep::kOpenList, depth, ordered, format, start, false});
        open_.push_back(Open{ordered, format, kind.listId});
        if (!itself)
            steps.push_back(ListStep{ListStep::kOpenItem, depth, ordered, format, 0, false});
    }
    const Open &open = open_.back();
    steps.push_back(
        ListStep{ListStep::kOpenItem, level, open.ordered, open.format, kind.listNumber, true});
}

void ListNesting::End(std::vector<ListStep> &steps) {
    while (!open_.empty()) CloseInnermost(steps);
}

}  // namespace sdwhost
