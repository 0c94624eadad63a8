// SPDX-License-Identifier: MIT
#include "render/span_texts.h"

namespace sdwhost {

namespace {

constexpr size_t kBlockLimit = 16 << 10;

void Append32(std::string &out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Calls each with the length-prefixed paragraphs of a block.
void Split(std::string_view block, const std::function<void(std::string_view)> &each) {
    while (block.size() >= 4) {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= static_cast<uint32_t>(static_cast<uint8_t>(block[i])) << (8 * i);
        each(block.substr(4, size));
        block.remove_prefix(4 + size);
    }
}

}  // namespace

void SpanTexts::Add(size_t span, std::string_view paragraph) {
    Texts &texts = spans_[span];
    Append32(texts.block, static_cast<uint32_t>(paragraph.size()));
    texts.block += paragraph;
    if (texts.block.size() < kBlockLimit) return;
    texts.spilled.push_back(Extent{spill_.Append(texts.block), texts.block.size()});
    texts.block.clear();
    texts.block.shrink_to_fit();
}

void SpanTexts::ForEach(size_t span, const std::function<void(std::string_view)> &each) const {
    auto found = spans_.find(span);
    if (found == spans_.end()) return;
    std::string block;
    for (const Extent &extent : found->second.spilled) {
        spill_.Read(extent.offset, extent.size, block);
        Split(block, each);
    }
    Split(found->second.block, each);
}

}  // namespace sdwhost
