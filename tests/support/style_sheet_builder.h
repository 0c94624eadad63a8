// SPDX-License-Identifier: MIT
// "SfxStyleSheets" streams made here: an item pool holding the styles'
// items and a style pool of the styles given, laid out as StarOffice lays
// them out (see body/style_sheets.cpp).
#ifndef SDWTEST_STYLE_SHEET_BUILDER_H
#define SDWTEST_STYLE_SHEET_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/memory_stream.h"

namespace sdwtest {

struct BuiltItem {
    uint16_t which;     // 0x0B posture, 0x0E underline, 0x0F weight, ...
    Bytes bytes;        // the item's stored bytes (weight 8: bold)
    bool held = false;  // stored in the style itself, not in the pool
};

struct BuiltStyle {
    std::string name;
    std::string parent;   // "" for none
    uint16_t family = 2;  // 1 character, 2 paragraph, 4 frame
    std::vector<BuiltItem> items;
    uint16_t poolId = 0xFFFF;
    uint8_t outlineLevel = 0xC9;
};

Bytes StyleSheetStream(const std::vector<BuiltStyle> &styles);

}  // namespace sdwtest

#endif
