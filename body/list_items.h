// SPDX-License-Identifier: MIT
// A body paragraph's place in a list: its level (Writer 5), whether it is
// numbered or bulleted, its number and the label it shows, from the
// numbering rules (body/numbering_rules) and its text record. Delivered
// under extended delivery before the run's characters.
#ifndef SDWFILTER_BODY_LIST_ITEMS_H
#define SDWFILTER_BODY_LIST_ITEMS_H

#include <cstdint>

#include "frame/context.h"
#include "frame/list_rules.h"
#include "reader/stream_reader.h"

namespace sdw {

// What the look at a text record's records found for its list item.
struct ItemLook {
    uint8_t hasNumber;  // a '3' record
    uint8_t levelByte;
    uint16_t number;
    uint8_t hasNumberValue;
    uint8_t nameLength;  // 0xFF: none, or longer than kept
    uint8_t name[kRuleNameMax];
};

// An empty look.
void BeginItemLook(ItemLook *look);

// Whether the look wants the records of the text record's groups (Writer 5
// only: the rule's name is one of the paragraph's own attributes).
bool ItemLookEntersGroups(const ProcContext *ctx);

// Notes an attribute record of a group of the text record, at position, of
// length bytes (header included), whose short block (count bytes, block)
// was just read; ends: the reader's ends met before that block.
void NoteItemAttribute(StreamReader *reader, const ProcContext *ctx, uint32_t at, uint32_t length,
                       uint8_t count, const uint8_t *block, uint32_t ends, ItemLook *look);

// Notes a record of the text record itself (not in a group) whose header
// of tag was just read, at position, of length bytes: a number record '3'
// (Writer 5), or a rule record 'R' (Writer 3.x and 4.0), which begins a
// list of that rule. Returns whether it read the record.
bool NoteItemRecord(StreamReader *reader, ProcContext *ctx, uint8_t tag, uint32_t at,
                    uint32_t length, ItemLook *look);

// For a list item whose text record's short block is (lead byte, count,
// data) and whose records gave look: delivers VW_PROP_LIST_LEVEL (Writer
// 5; Writer 3.x and 4.0 have it from the short block), VW_PROP_LIST_KIND,
// VW_PROP_LIST_NUMBER, VW_PROP_LIST_FORMAT and VW_PROP_LIST_LABEL as far
// as they are known. body/emphasis takes the one look at the records and
// calls it before the emphasis.
void DeliverListItem(ProcContext *ctx, uint8_t lead, uint8_t count, const uint8_t *data,
                     const ItemLook &look);

}  // namespace sdw

#endif
