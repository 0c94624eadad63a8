// SPDX-License-Identifier: MIT
#include "host/table_model.h"

namespace sdwhost {

// Collects what ForEachBlock visits, a table's index standing in for its paragraphs: for
// paragraphs [0, 5) and one table holding [1, 3) the list is paragraph 0, the table, paragraphs 3
// and 4.
std::vector<Block> BlocksOf(const std::vector<Table> &all, uint64_t first, uint64_t end,
                            const std::vector<size_t> &tables) {
    std::vector<Block> blocks;
    ForEachBlock(all, first, end, tables, [&](const Block &block) { blocks.push_back(block); });
    return blocks;
}

std::vector<size_t> TopLevelTables(const std::vector<Table> &all) {
    std::vector<size_t> top;
    for (size_t index = 0; index < all.size(); ++index)
        if (all[index].level == 1) top.push_back(index);
    return top;
}

}  // namespace sdwhost
