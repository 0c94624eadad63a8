// SPDX-License-Identifier: MIT
#include "render/span_texts.h"

namespace sdwhost {

namespace {

constexpr size_t kBlockLimit = 16 << 10;
constexpr size_t kFileChunk = 128 << 10;
// The file is written in whole units at offsets that are multiples of one,
// so that the page cache can hold it in large folios: at offsets out of line
// with them, writing, reading and freeing the file cost the kernel about
// 40 % more.
constexpr size_t kWriteUnit = kFileChunk;

// A paragraph's length as the four bytes, least significant first, that
// go before it.
std::string_view Length32(uint32_t value, char (&bytes)[4]) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return {bytes, sizeof bytes};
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

// A span whose last spilled block is the last thing bound for the file
// (one span over much of the body, as a rule) goes on with that block where
// it lies, up to a read's size, so its text is copied once on its way.
void SpanTexts::Add(size_t span, std::string_view paragraph) {
    char length[4];
    Store(span, Length32(static_cast<uint32_t>(paragraph.size()), length), paragraph);
}

void SpanTexts::Store(size_t span, std::string_view head, std::string_view bytes) {
    if (!last_ || lastSpan_ != span) {  // a span's paragraphs come one after the other
        last_ = &spans_[span];
        lastSpan_ = span;
    }
    Texts &texts = *last_;
    const size_t size = head.size() + bytes.size();
    if (texts.block.empty() && !texts.spilled.empty()) {
        Extent &last = texts.spilled.back();
        if (last.offset + last.size == spill_.Size() + waiting_.size() &&
            last.size + size <= kFileChunk) {
            waiting_.append(head).append(bytes);
            last.size += size;
            if (waiting_.size() >= kWriteUnit) FlushUnits();
            return;
        }
    }
    texts.block.append(head).append(bytes);
    if (texts.block.size() < kBlockLimit) return;
    texts.spilled.push_back(Extent{spill_.Size() + waiting_.size(), texts.block.size()});
    waiting_ += texts.block;
    texts.block.clear();
    texts.block.shrink_to_fit();
    if (waiting_.size() >= kWriteUnit) FlushUnits();
}

void SpanTexts::FlushUnits() {
    const size_t whole = waiting_.size() / kWriteUnit * kWriteUnit;
    spill_.Append(std::string_view(waiting_).substr(0, whole));
    waiting_.erase(0, whole);
}

void SpanTexts::Flush() const {
    if (waiting_.empty()) return;
    spill_.Append(waiting_);
    waiting_.clear();
}

// Blocks that follow each other in the file are read as one.
void SpanTexts::ForEachPiece(size_t span, const std::function<void(std::string_view)> &each) const {
    auto found = spans_.find(span);
    if (found == spans_.end()) return;
    Flush();
    std::string().swap(waiting_);  // its memory, for the reads
    const std::vector<Extent> &spilled = found->second.spilled;
    std::string blocks;
    for (size_t first = 0; first < spilled.size();) {
        size_t end = first + 1;
        size_t size = spilled[first].size;
        while (end < spilled.size() && spilled[end].offset == spilled[first].offset + size &&
               size + spilled[end].size <= kFileChunk)
            size += spilled[end++].size;
        spill_.Read(spilled[first].offset, size, blocks);
        each(blocks);
        first = end;
    }
    if (!found->second.block.empty()) each(found->second.block);
}

// The pieces are length-prefixed paragraphs, whole: a paragraph spilled
// lies in one block, and blocks end where the paragraphs do.
void SpanTexts::ForEach(size_t span, const std::function<void(std::string_view)> &each) const {
    ForEachPiece(span, [&](std::string_view piece) { Split(piece, each); });
}

}  // namespace sdwhost
