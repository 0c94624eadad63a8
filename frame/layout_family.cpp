// SPDX-License-Identifier: MIT
// Telling the families apart and what sets them apart.
#include "frame/layout_family.h"

#include <cstring>

namespace sdw {

namespace {

constexpr char kWriter3Magic[kHeaderLeadBytes] = "SW3HDR";
constexpr char kWriter4Magic[kHeaderLeadBytes] = "SW4HDR";

constexpr FamilyRules kWriter5Rules = {true, true, 1, true, false, false};
constexpr FamilyRules kWriter4Rules = {true, true, 1, false, true, true};
constexpr FamilyRules kWriter3Rules = {false, false, 0, false, true, true};

}  // namespace

// The magic includes its NUL: "SW3HDR" followed by anything else is no
// 3.x header.
LayoutFamily LayoutFamilyOf(const uint8_t lead[kHeaderLeadBytes]) {
    if (std::memcmp(lead, kWriter3Magic, kHeaderLeadBytes) == 0) return LayoutFamily::kWriter3;
    if (std::memcmp(lead, kWriter4Magic, kHeaderLeadBytes) == 0) return LayoutFamily::kWriter4;
    return LayoutFamily::kWriter5;
}

const FamilyRules &RulesOf(LayoutFamily family) {
    switch (family) {
        case LayoutFamily::kWriter3:
            return kWriter3Rules;
        case LayoutFamily::kWriter4:
            return kWriter4Rules;
        case LayoutFamily::kWriter5:
            break;
    }
    return kWriter5Rules;
}

}  // namespace sdw
