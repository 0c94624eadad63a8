// SPDX-License-Identifier: MIT
// Packed times: a u32 whose decimal value is hour * 1000000 + minute * 10000
// + second * 100 + hundredths (10203040 is 10:20:30.40), delivered as
// HH:MM:SS without the hundredths.
#include "properties/property_text.h"
#include "properties/two_digits.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

struct PackedTime {
    uint32_t hour;  // the quotient cut to its low 8 bits
    uint32_t minute;
    uint32_t second;
};

PackedTime Unpack(uint32_t value) {
    return PackedTime{(value / 1000000) & 0xFF, (value / 10000) % 100, (value / 100) % 100};
}

// A time of day on the 24-hour clock; editing times of 13 to 23 hours occur
// in real documents. The hundredths (v mod 100) are always below 100.
bool IsValid(const PackedTime &time) {
    return time.hour <= 23 && time.minute <= 59 && time.second <= 59;
}

// Writes value in decimal without leading zeros and returns the place after.
char *WriteDecimal(char *text, uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *text++ = digits[--count];
    return text;
}

}  // namespace

char *WriteIsoTime(uint32_t value, char *text) {
    PackedTime time = Unpack(value);
    if (!IsValid(time)) return nullptr;
    char *at = WriteTwoDigits(text, time.hour);
    *at++ = ':';
    at = WriteTwoDigits(at, time.minute);
    *at++ = ':';
    at = WriteTwoDigits(at, time.second);
    *at = '\0';
    return at;
}

// A duration has no clock to fit: any number of hours is one, the whole
// quotient (up to 4294), not its low 8 bits.
bool WriteIsoDuration(uint32_t value, char text[kDurationTextSize]) {
    const uint32_t hours = value / 1000000;
    const uint32_t minutes = (value / 10000) % 100;
    const uint32_t seconds = (value / 100) % 100;
    if (minutes > 59 || seconds > 59) {
        text[0] = '\0';
        return false;
    }
    char *at = text;
    *at++ = 'P';
    *at++ = 'T';
    at = WriteDecimal(at, hours);
    *at++ = 'H';
    at = WriteDecimal(at, minutes);
    *at++ = 'M';
    at = WriteDecimal(at, seconds);
    *at++ = 'S';
    *at = '\0';
    return true;
}

bool ReadTimeText(StreamReader *reader, char text[kValueTextSize]) {
    PackedTime time = Unpack(ReaderGetU32(reader));
    if (!IsValid(time)) {
        text[0] = '\0';
        return false;
    }
    char *at = WriteTwoDigits(text, time.hour);
    *at++ = ':';
    at = WriteTwoDigits(at, time.minute);
    *at++ = ':';
    at = WriteTwoDigits(at, time.second);
    *at = '\0';
    return true;
}

}  // namespace sdw
