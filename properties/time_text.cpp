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

}  // namespace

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
