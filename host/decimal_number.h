// SPDX-License-Identifier: MIT
// The numbers the filter delivers as property texts (anchors, table and row
// numbers): decimal digits only.
#ifndef SDWHOST_DECIMAL_NUMBER_H
#define SDWHOST_DECIMAL_NUMBER_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace sdwhost {

// The value of a text of 1 to 18 decimal digits; anything else is no number.
inline std::optional<uint64_t> DecimalNumber(std::string_view value) {
    if (value.empty() || value.size() > 18) return std::nullopt;
    uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    return number;
}

}  // namespace sdwhost

#endif
