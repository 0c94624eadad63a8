// SPDX-License-Identifier: MIT
// How the HTML and Markdown formats nest the body's list items: which lists
// and items to close and open before each item, so that both write the
// same lists.
//
// An item of level n stands in a list of depth n; the levels it skips are
// opened with an empty item each. A list closes when an item of a level
// above it comes, when the item belongs to another list (ParagraphKind's
// listId), or when an item of its level differs from it in kind or number
// format (a new list of that level then opens). An item whose kind is not
// known takes that of the list it joins (or of the list above it), else it
// is bulleted.
#ifndef SDWHOST_RENDER_LIST_NESTING_H
#define SDWHOST_RENDER_LIST_NESTING_H

#include <cstdint>
#include <vector>

#include "host/paragraph_kind.h"

namespace sdwhost {

struct ListStep {
    enum Kind : uint8_t { kCloseItem, kCloseList, kOpenList, kOpenItem };
    Kind kind;
    uint32_t level;  // of the list or item, from 1
    bool ordered;    // of the list
    char format;     // of an ordered list: '1', 'a', 'A', 'i', 'I' (0: '1')
    uint32_t start;  // of an opened list: its first number (0: not known)
    bool last;       // kOpenItem: the item itself (else an empty item of a level skipped)
};

class ListNesting {
public:
    // The steps from what is open to an open item of kind (a list item).
    void Item(const ParagraphKind &kind, std::vector<ListStep> &steps);
    // The steps that close every open item and list.
    void End(std::vector<ListStep> &steps);
    size_t Depth() const { return open_.size(); }

private:
    struct Open {
        bool ordered;
        char format;
        uint32_t id;
    };
    void CloseInnermost(std::vector<ListStep> &steps);
    std::vector<Open> open_;
};

}  // namespace sdwhost

#endif
