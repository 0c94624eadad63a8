// SPDX-License-Identifier: MIT
#include "host/line_codes.h"

#include <algorithm>
#include <cstring>

namespace sdwhost {

void LineCodes::MakeRoom() {
    if (size_ != capacity_) return;
    size_t capacity = std::max<size_t>(256, 2 * capacity_);
    auto bytes = std::make_unique<uint8_t[]>(capacity);
    if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

void LineCodes::Add(char32_t code) {
    MakeRoom();
    if (code > 0xFF) specials_.emplace_back(size_, code);
    bytes_[size_++] = code > 0xFF ? 0 : static_cast<uint8_t>(code);
}

void LineCodes::AddUnicode(char32_t code) {
    MakeRoom();
    specials_.emplace_back(size_, code);
    bytes_[size_++] = 0;
}

void LineCodes::DecodeInto(const Charset &charset, std::string &out, uint64_t *unmapped,
                           size_t from) const {
    for (const auto &[at, code] : specials_) {
        if (at < from) continue;
        charset.DecodeBytes(out, bytes_.get() + from, at - from, unmapped);
        if (code == kTabCode)
            out += '\t';
        else
            AppendUtf8(out, code);
        from = at + 1;
    }
    charset.DecodeBytes(out, bytes_.get() + from, size_ - from, unmapped);
}

}  // namespace sdwhost
