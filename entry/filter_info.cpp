// SPDX-License-Identifier: MIT
// VwGetInfo: the fixed answers the filter gives about itself.
#include <cstring>

#include "frame/context.h"
#include "entry/identity.h"

namespace {

// The copy puts no alignment demand on out, and the value lands in the machine's own byte order.
void Put16(void *out, uint16_t value) { std::memcpy(out, &value, sizeof value); }
void Put32(void *out, uint32_t value) { std::memcpy(out, &value, sizeof value); }

// The compiler's forms: "Jun  3 2015" and "03:43:32", each with its NUL.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
// Codes 8 and 9 copy the whole arrays, so these sizes are what the host's buffer must hold: 12
// bytes for the date, 9 for the time.
static_assert(sizeof kBuildDate == 12 && sizeof kBuildTime == 9, "build stamp forms");

}  // namespace

// Returns 1 once an answer is written; for an unknown code it returns 0 and leaves out untouched.
// The caller sizes out by code: four bytes for 12 and 13, two for the other numeric ones.
extern "C" VW_API uint32_t VW_CALL VwGetInfo(void *out, uint16_t code) {
    switch (code) {
        case 1:
            Put16(out, VW_SAVE_BLOCK_SIZE);
            break;
        case 2:
            // Adding a field to FilterArea changes this answer.
            Put16(out, static_cast<uint16_t>(sizeof(sdw::FilterArea)));
            break;
        case 3:
            Put16(out, 0);
            break;
        case 4:
            Put16(out, 400);
            break;
        case 5:
            Put16(out, 440);
            break;
        case 6:
            Put16(out, 1);
            break;
        case 7:
            Put16(out, sdw::kFormatId);
            break;
        case 8:
            std::memcpy(out, kBuildDate, sizeof kBuildDate);
            break;
        case 9:
            std::memcpy(out, kBuildTime, sizeof kBuildTime);
            break;
        case 10:
            Put16(out, 0);
            break;
        case 11:
            Put16(out, 0);
            break;
        case 12:
            Put32(out, 0x12345678);
            break;
        case 13:
            Put32(out, 0);
            break;
        default:
            return 0;
    }
    return 1;
}
