// SPDX-License-Identifier: MIT
// Property values that are stored as numbers and delivered as text: decimal
// counts, packed dates (MM/DD/YY) and packed times (HH:MM:SS).
#ifndef SDWFILTER_PROPERTIES_PROPERTY_TEXT_H
#define SDWFILTER_PROPERTIES_PROPERTY_TEXT_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// A value text: eight ASCII characters and a NUL after a valid date or time.
constexpr int kValueTextSize = 9;

// Sends the decimal digits of value through OutChar, most significant first,
// without leading zeros; 0 is the single digit 0.
void DeliverNumber(const ProcContext *ctx, uint32_t value);

// Read one packed field (4 bytes, valid or not) and write its value text.
// True for a valid value; otherwise only text[0] is written, with NUL. A
// field cut short by the end of the stream reads as 0xFFFFFFFF, which is
// invalid both as a date and as a time.
bool ReadDateText(StreamReader *reader, char text[kValueTextSize]);
bool ReadTimeText(StreamReader *reader, char text[kValueTextSize]);

// ISO 8601 texts for extended delivery: a stamp "YYYY-MM-DDTHH:MM:SS" (or
// its date alone) and a duration "PT<h>H<m>M<s>S".
constexpr int kStampTextSize = 20;
constexpr int kDurationTextSize = 16;  // "PT4294H59M59S" and a NUL

// Write "YYYY-MM-DD" or "HH:MM:SS" with a NUL and return the place of the
// NUL; null, writing nothing, for a date that is not valid (the same dates
// as ReadDateText's, and a year above 9999) or a time that is not a valid
// time of day.
char *WriteIsoDate(uint32_t value, char *text);
char *WriteIsoTime(uint32_t value, char *text);

// Writes an editing time as a duration; false (text empty) when its
// minutes or seconds are above 59.
bool WriteIsoDuration(uint32_t value, char text[kDurationTextSize]);

}  // namespace sdw

#endif
