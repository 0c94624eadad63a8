// SPDX-License-Identifier: MIT
// Reading global option 113 through the host's utility library.
#include "frame/extended_option.h"

#include <cstdint>

#include "sdwhostutil.h"

namespace sdw {

// A value shorter than 32 bits leaves the rest of the word 0.
bool ExtendedDeliveryAsked() {
    uint32_t value[1] = {0};
    uint32_t size = sizeof value;
    if (UTGetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, value, &size) != 0) return false;
    return value[0] != 0;
}

}  // namespace sdw
