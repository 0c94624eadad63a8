// SPDX-License-Identifier: MIT
// Packed dates: a u32 whose decimal value is year * 10000 + month * 100 +
// day (20150603 is 3 June 2015), delivered as MM/DD/YY.
#include "properties/property_text.h"
#include "properties/two_digits.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

struct PackedDate {
    uint32_t year;  // the quotient cut to its low 16 bits
    uint32_t month;
    uint32_t day;
};

PackedDate Unpack(uint32_t value) {
    return PackedDate{(value / 10000) & 0xFFFF, (value / 100) % 100, value % 100};
}

// 1 January 1601 is how the format stores "no date" (a document never
// printed carries it as its print date), so it is not a date to deliver.
bool IsNoDate(const PackedDate &date) {
    return date.year == 1601 && date.month == 1 && date.day == 1;
}

// The day is not compared with the length of its month: 31 February passes.
bool IsValid(const PackedDate &date) {
    if (date.month < 1 || date.month > 12) return false;
    if (date.day < 1 || date.day > 31) return false;
    if (date.year == 0) return false;
    return !IsNoDate(date);
}

// Four digits of the year: ISO 8601 writes years 1 to 9999 so.
constexpr uint32_t kLargestIsoYear = 9999;

}  // namespace

char *WriteIsoDate(uint32_t value, char *text) {
    PackedDate date = Unpack(value);
    if (!IsValid(date) || date.year > kLargestIsoYear) return nullptr;
    char *at = WriteTwoDigits(text, date.year / 100);
    at = WriteTwoDigits(at, date.year);
    *at++ = '-';
    at = WriteTwoDigits(at, date.month);
    *at++ = '-';
    at = WriteTwoDigits(at, date.day);
    *at = '\0';
    return at;
}

bool ReadDateText(StreamReader *reader, char text[kValueTextSize]) {
    PackedDate date = Unpack(ReaderGetU32(reader));
    if (!IsValid(date)) {
        text[0] = '\0';
        return false;
    }
    char *at = WriteTwoDigits(text, date.month);
    *at++ = '/';
    at = WriteTwoDigits(at, date.day);
    *at++ = '/';
    at = WriteTwoDigits(at, date.year);
    *at = '\0';
    return true;
}

}  // namespace sdw
