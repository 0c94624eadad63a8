// SPDX-License-Identifier: MIT
// The filter's process-wide settings (the read buffer size, option 112, and
// extended delivery, option 113) held for one conversion.
//
// The filter reads them from the global option store whenever it opens a
// sub-stream, so a conversion must not see another's values. A hold sets the
// store to its values when no conversion runs or the running ones use the
// same; otherwise it waits until they have finished. Conversions with equal
// settings run side by side.
#ifndef SDWHOST_LIB_FILTER_SETTINGS_H
#define SDWHOST_LIB_FILTER_SETTINGS_H

#include <cstdint>

#include "sdwhostutil.h"

namespace sdwhost_lib {

struct FilterSettings {
    uint32_t bufferKib;
    bool extended;

    bool operator==(const FilterSettings &) const = default;
};

class FilterSettingsHold {
public:
    // Waits until the settings can be held. A thread that holds settings
    // already (a conversion started from a callback) and asks for others
    // would wait for itself: it gets no hold instead (Held() is false).
    explicit FilterSettingsHold(const FilterSettings &settings);
    ~FilterSettingsHold();
    FilterSettingsHold(const FilterSettingsHold &) = delete;
    FilterSettingsHold &operator=(const FilterSettingsHold &) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
};

// The option number of extended delivery in the global option store.
inline constexpr uint32_t kExtendedDeliveryOption = UT_OPTION_EXTENDED_DELIVERY;

}  // namespace sdwhost_lib

#endif
