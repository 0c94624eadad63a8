// SPDX-License-Identifier: MIT
// The numbering rules: the named rules of the "SwNumRules" stream (Writer
// 5) and a rule record 'R' of the text (Writer 3.x and 4.0), read into the
// forms of frame/list_rules.
#ifndef SDWFILTER_BODY_NUMBERING_RULES_H
#define SDWFILTER_BODY_NUMBERING_RULES_H

#include <cstdint>

#include "frame/context.h"
#include "frame/list_rules.h"
#include "reader/stream_reader.h"

namespace sdw {

// Reads the body of a Writer 3.x or 4.0 rule record 'R', from the reader's
// position up to end, into rule: the levels it stores are known, the
// others not. Reads nothing at or past end.
void ReadTextRule(StreamReader *reader, uint32_t end, ListRule *rule);

// Reads a "SwNumRules" stream from its start and keeps its named rules in
// the context's structure state (nothing when there is none). Delivers
// nothing.
void ReadNumberingRules(ProcContext *ctx, StreamReader *reader);

// The kept rule of this name, or null.
const ListRule *FindNamedRule(const ListRules &rules, const uint8_t *name, uint16_t length);

}  // namespace sdw

#endif
