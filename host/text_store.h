// SPDX-License-Identifier: MIT
// Texts kept one after another in one buffer, each followed by a NUL (so a
// caller can take it as a C string): a conversion that keeps its body's
// paragraphs for the result makes a few allocations for all of them instead
// of one for each.
#ifndef SDWHOST_HOST_TEXT_STORE_H
#define SDWHOST_HOST_TEXT_STORE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sdwhost {

struct TextStore {
    std::string bytes;
    std::vector<size_t> starts;  // of each text in bytes

    size_t Count() const { return starts.size(); }

    void Add(std::string_view text) {
        if (bytes.empty()) bytes.reserve(kFirstRoom);
        starts.push_back(bytes.size());
        bytes.append(text);
        bytes.push_back('\0');
    }

    // The text at index (< Count()), without its NUL; its data ends in one.
    std::string_view At(size_t index) const {
        const size_t from = starts[index];
        const size_t end = index + 1 < starts.size() ? starts[index + 1] : bytes.size();
        return std::string_view(bytes).substr(from, end - 1 - from);
    }

    static constexpr size_t kFirstRoom = 1024;
};

}  // namespace sdwhost

#endif
