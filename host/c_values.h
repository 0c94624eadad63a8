// SPDX-License-Identifier: MIT
// The C interface's enumerations as a caller passed them. A C caller may
// pass any int where an enumeration is asked for, and C++ may not even load
// a value outside the enumeration's, so they are read as integers and
// checked before they are used.
#ifndef SDWHOST_C_VALUES_H
#define SDWHOST_C_VALUES_H

#include <cstring>

#include "sdwhost.h"

namespace sdwhost_lib {

template <typename Enum>
int RawValue(const Enum &value) {
    static_assert(sizeof(Enum) == sizeof(int));
    int raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

inline bool IsLayout(const sdwhost_layout &layout) {
    const int raw = RawValue(layout);
    return raw >= SDWHOST_LAYOUT_TEXT && raw <= SDWHOST_LAYOUT_MARKDOWN;
}

inline bool IsOutcome(const sdwhost_outcome &outcome) {
    const int raw = RawValue(outcome);
    return raw >= SDWHOST_OUTCOME_CONVERTED && raw <= SDWHOST_OUTCOME_PASSED_OVER;
}

}  // namespace sdwhost_lib

#endif
