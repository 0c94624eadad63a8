// SPDX-License-Identifier: MIT
// One paragraph's character codes as the filter delivers them: the bytes in
// a buffer of their own, and the rare codes that are not bytes (codes above
// 255, tabs) by position. Decoded through the character set's table when the
// paragraph ends.
#ifndef SDWHOST_LINE_CODES_H
#define SDWHOST_LINE_CODES_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/charset.h"

namespace sdwhost {

class LineCodes {
public:
    // The fast path: false when the buffer is full (Add then grows it).
    bool TryAddByte(uint8_t byte) noexcept {
        if (size_ == capacity_) return false;
        bytes_[size_++] = byte;
        return true;
    }
    // Any code: a byte, a code above 255 or kTabCode.
    void Add(char32_t code);
    // A Unicode character that is not decoded through the character set,
    // whatever its value (a line break, a soft hyphen).
    void AddUnicode(char32_t code);

    size_t Count() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() {
        size_ = 0;
        specials_.clear();
    }

    // Appends the UTF-8 text of the codes from position `from` on; counts
    // into *unmapped (when given) the bytes the set does not map.
    void DecodeInto(const Charset &charset, std::string &out, uint64_t *unmapped,
                    size_t from = 0) const;

private:
    void MakeRoom();

    std::unique_ptr<uint8_t[]> bytes_;  // a special's place holds 0
    size_t size_ = 0;
    size_t capacity_ = 0;
    std::vector<std::pair<size_t, char32_t>> specials_;
};

}  // namespace sdwhost

#endif
