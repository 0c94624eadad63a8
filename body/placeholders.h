// SPDX-License-Identifier: MIT
// Placeholders: a byte 255 in a text record's run that an attribute record
// of the same text record names by its offset, and that stands for a
// character of its own rather than for nothing.
#ifndef SDWFILTER_BODY_PLACEHOLDERS_H
#define SDWFILTER_BODY_PLACEHOLDERS_H

#include <cstdint>

#include "frame/run_placeholders.h"
#include "reader/stream_reader.h"

namespace sdw {

// With the reader at the run's count of a text record ending at recordEnd,
// notes into *places the placeholders its attribute records name, and
// leaves the reader where it was. A record that reaches past the text
// record, or past the end of the stream, ends the look.
void NotePlaceholders(StreamReader *reader, uint32_t recordEnd, RunPlaceholders *places);

// The special character kind of the placeholder at offset in the run, 0
// when none stands there. Asked with ascending offsets as the run is
// delivered, it passes over each entry once.
uint16_t PlaceholderKindAt(RunPlaceholders *places, uint32_t offset);

}  // namespace sdw

#endif
