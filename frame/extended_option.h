// SPDX-License-Identifier: MIT
// Global option 113: whether the host asks for extended delivery.
#ifndef SDWFILTER_FRAME_EXTENDED_OPTION_H
#define SDWFILTER_FRAME_EXTENDED_OPTION_H

namespace sdw {

// True when the option is set and its first 32-bit word is not 0.
bool ExtendedDeliveryAsked();

}  // namespace sdw

#endif
