// SPDX-License-Identifier: MIT
// What the filter serves: one format, one file type, one display name.
#ifndef SDWFILTER_ENTRY_IDENTITY_H
#define SDWFILTER_ENTRY_IDENTITY_H

#include <cstdint>

namespace sdw {

constexpr uint16_t kFormatId = 1165;
constexpr uint32_t kFileType = 120;
constexpr uint32_t kFileInfoVersion = 0x00030100;
constexpr char kDisplayName[] = "StarOffice Writer";

}  // namespace sdw

#endif
