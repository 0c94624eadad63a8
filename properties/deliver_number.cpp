// SPDX-License-Identifier: MIT
// Decimal delivery of an unsigned 32-bit count.
#include "frame/routines.h"
#include "properties/property_text.h"

namespace sdw {

namespace {
// The largest u32, 4294967295, has ten digits.
constexpr int kMaxDigits = 10;
}  // namespace

void DeliverNumber(const ProcContext *ctx, uint32_t value) {
    char digits[kMaxDigits];
    int count = 0;
    // Least significant first; a value of 0 still gives one digit.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) OutChar(ctx, static_cast<uint8_t>(digits[--count]));
}

}  // namespace sdw
