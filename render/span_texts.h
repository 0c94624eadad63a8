// SPDX-License-Identifier: MIT
// The paragraphs of a document's spans and its page-style text, kept until
// they are written after the body. Each span collects its paragraphs in a
// block of its own; a block that grows past 16 KiB moves to a temporary file
// shared by the document's spans, so a span over much of a large body, or
// page styles of any size, cost no memory. The file is written and read
// 128 KiB at a time (the blocks that wait for it, written in whole units at
// offsets that are multiples of 128 KiB, and a span's blocks that lie one
// after the other in it): the file system's cost is in its calls and pages.
#ifndef SDWHOST_RENDER_SPAN_TEXTS_H
#define SDWHOST_RENDER_SPAN_TEXTS_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/spill_file.h"

namespace sdwhost {

class SpanTexts {
public:
    // The key of the page-style text outside any span.
    static constexpr size_t kPageStyleText = static_cast<size_t>(-1);

    void Add(size_t span, std::string_view paragraph);
    // Keeps bytes of the span as they are (a separator, then a value): the
    // bytes of a span are kept either with Add or with AddBytes.
    void AddBytes(size_t span, std::string_view head, std::string_view bytes) {
        Store(span, head, bytes);
    }
    // The span has at least one paragraph.
    bool Has(size_t span) const { return spans_.count(span) != 0; }
    // Calls each with the span's paragraphs in order.
    void ForEach(size_t span, const std::function<void(std::string_view)> &each) const;
    // Calls each with the bytes AddBytes kept of the span, in order, in
    // pieces as they lie (up to 128 KiB read from the file at once).
    void ForEachPiece(size_t span, const std::function<void(std::string_view)> &each) const;

private:
    struct Extent {
        uint64_t offset;
        size_t size;
    };
    struct Texts {
        std::vector<Extent> spilled;
        std::string block;  // kept bytes not yet spilled
    };

    // Keeps head and bytes, one after the other, as the span's.
    void Store(size_t span, std::string_view head, std::string_view bytes);
    // Writes the blocks that wait for the file: those that fill whole
    // units, or all.
    void FlushUnits();
    void Flush() const;

    std::map<size_t, Texts> spans_;
    Texts *last_ = nullptr;  // the span added to last (a map's entries stay put)
    size_t lastSpan_ = 0;
    mutable SpillFile spill_;
    mutable std::string waiting_;  // spilled blocks, after the file's bytes
};

}  // namespace sdwhost

#endif
