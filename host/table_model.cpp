// SPDX-License-Identifier: MIT
#include "host/table_model.h"

namespace sdwhost {

std::vector<Block> BlocksOf(const std::vector<Table> &all, uint64_t first, uint64_t end,
                            const std::vector<size_t> &tables) {
    std::vector<Block> blocks;
    uint64_t paragraph = first;
    for (size_t index : tables) {
        if (index >= all.size()) continue;
        const Table &table = all[index];
        for (; paragraph < table.firstParagraph && paragraph < end; ++paragraph)
            blocks.push_back(Block{Block::Kind::Paragraph, paragraph});
        blocks.push_back(Block{Block::Kind::Table, index});
        if (table.endParagraph > paragraph) paragraph = table.endParagraph;
    }
    for (; paragraph < end; ++paragraph) blocks.push_back(Block{Block::Kind::Paragraph, paragraph});
    return blocks;
}

std::vector<size_t> TopLevelTables(const std::vector<Table> &all) {
    std::vector<size_t> top;
    for (size_t index = 0; index < all.size(); ++index)
        if (all[index].level == 1) top.push_back(index);
    return top;
}

}  // namespace sdwhost
