// SPDX-License-Identifier: MIT
// One paragraph's text as the filter delivers it, decoded to UTF-8 as each
// character comes: a byte through the character set's ready table (one load
// and one store), the rare rest (codes above 255, tabs, bytes the set does
// not map, a full buffer) out of line. A span's share of the paragraph is
// the text from where it opened, so it is a view into the same buffer.
//
// The table is a copy kept next to the cursor and its limit, so that the
// fast path reaches all of them from the object itself: per byte its UTF-8
// bytes and their length. A byte that must go the long way has a length no
// buffer leaves room for, so one comparison of the new end with the limit
// sends both it and a full buffer out of line (and with the limit at 0,
// every byte).
//
// The fast path keeps no count: its bytes decode to one character each, so
// the characters are the UTF-8 text's lead bytes, counted when asked (from
// where the last count stopped), corrected by what the slow path added.
#ifndef SDWHOST_LINE_CODES_H
#define SDWHOST_LINE_CODES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "host/charset.h"

namespace sdwhost {

// The quick table's entries are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

class LineCodes {
public:
    // The buffer is there from the start, so the fast path takes the first
    // characters too (a property's, before any text).
    explicit LineCodes(const Charset &charset);

    // The fast path, allocation-free: false for anything but a byte the
    // set maps to one character of at most three bytes of UTF-8 with room
    // left, and while the fast path is off (then Add takes it).
    bool TryAdd(uint32_t code) noexcept {
        if (code > 0xFF) return false;
        const uint64_t end = reinterpret_cast<uintptr_t>(at_) + quickLength_[code];
        if (end > quickLimit_) return false;
        std::memcpy(at_, &quickBytes_[code], 4);  // the fourth byte is cut off below
        at_ = reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(end));
        return true;
    }
    // Any code: a byte, a code above 255 (its low 16 bits) or kTabCode.
    void Add(char32_t code);
    // A tab: one byte and one character, inline while there is room.
    void AddTab() {
        if (at_ < limit_) {
            *at_++ = '\t';
            return;
        }
        Add(kTabCode);
    }
    // A Unicode character that is not decoded through the character set,
    // whatever its value (a line break, a soft hyphen).
    void AddUnicode(char32_t code);
    // Off: TryAdd declines every code.
    void SetQuick(bool on) noexcept {
        quickOn_ = on;
        quickLimit_ = on ? reinterpret_cast<uintptr_t>(limit_) : 0;
    }

    // The characters delivered, and the bytes of their UTF-8 text.
    size_t Count() const {
        if (counted_ != Size()) CountNewBytes();
        return static_cast<size_t>(static_cast<ptrdiff_t>(countedLeads_) + extra_);
    }
    size_t Size() const { return static_cast<size_t>(at_ - buffer_.get()); }
    bool Empty() const { return Size() == 0 && extra_ == 0; }
    // The bytes of the paragraph the set does not map (shown as U+FFFD).
    uint64_t Unmapped() const { return unmapped_; }
    void Clear() {
        at_ = buffer_.get();
        extra_ = 0;
        counted_ = 0;
        countedLeads_ = 0;
        unmapped_ = 0;
    }

    // The UTF-8 text from byte `from` (a Size() taken earlier) on; valid
    // until the next Add or Clear.
    std::string_view Text(size_t from = 0) const {
        return {reinterpret_cast<const char *>(buffer_.get()) + from, Size() - from};
    }
    // Drops the text from byte `size` (a Size() taken earlier) on, which
    // TryAdd alone added since.
    void CutTo(size_t size) noexcept {
        at_ = buffer_.get() + size;
        if (counted_ > size) counted_ = countedLeads_ = 0;
    }

private:
    // A length that takes any end past any limit.
    static constexpr uint64_t kLongWay = uint64_t{1} << 40;

    void Reserve(size_t more);
    void CountNewBytes() const;

    // The fast path's state first, together.
    uint8_t *at_ = nullptr;      // the end of the text
    uint64_t quickLimit_ = 0;    // limit_ while the fast path is on, else 0
    uint64_t quickLength_[256];  // per byte: its UTF-8 length, or kLongWay
    uint32_t quickBytes_[256];   // and its UTF-8 bytes, the first lowest
    const Charset &charset_;
    std::unique_ptr<uint8_t[]> buffer_;
    // A character of up to three bytes ending at or below it leaves four
    // bytes' room from its start (null: no buffer yet).
    uint8_t *limit_ = nullptr;
    bool quickOn_ = true;
    // Characters less lead bytes that the slow path added (a set may decode
    // a byte to no character or to several).
    ptrdiff_t extra_ = 0;
    mutable size_t counted_ = 0;       // the bytes whose lead bytes are counted
    mutable size_t countedLeads_ = 0;  // and their lead bytes
    uint64_t unmapped_ = 0;
};

}  // namespace sdwhost

#endif
