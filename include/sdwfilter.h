/* SPDX-License-Identifier: MIT */
/*
 * sdwfilter.h: the C interface of the StarOffice Writer (.sdw) import filter.
 *
 * The filter reads the text and the document properties of a StarOffice
 * Writer binary document and delivers them, piece by piece and in document
 * order, by calling output routines that the host registered. It never opens
 * files: the host hands it a stream over the document's compound-file storage
 * (a VwHostStream), and the filter asks that stream to open the named
 * sub-streams it reads ("StarWriterDocument", "SwPageStyleSheets",
 * "SfxDocumentInfo", "VersionList", and with extended delivery
 * "SfxStyleSheets"). Documents saved by StarOffice 3.x, 4.0
 * and 5 are read alike: the body stream's header names the generation, and
 * the filter reads the records of that generation's layout.
 *
 * A conversion, as a host drives it:
 *
 *     VwProc *proc = VwAllocProc();
 *     uint32_t out;
 *     VwLocalUp(0, &out, proc);                  // every routine: SODummy
 *     VwSetSoRtn(VW_OUT_CHAR, (VwFunc)myOutChar, proc);
 *     ...                                        // more routines
 *     VwSetUser(myUser1, myUser2, proc);
 *     if (VwStreamOpen(storage, 0, 0, &info, proc) == 0) {
 *         if (VwStreamSection(storage, proc) == 0)
 *             while (!sawEndOfDocument)          // OutBreak kind 2 seen
 *                 VwStreamRead(storage, proc);
 *         VwStreamClose(storage, proc);
 *     }
 *     VwFreeProc(proc);
 *
 * Every call runs on the host's thread and returns before the next. The
 * filter keeps no process-wide state: all per-document state lives in the
 * procedure context, so contexts of different documents may be used on
 * different threads at once. Stream entry points return 0 for success and 9
 * for failure; trouble inside a stream reads as the end of that stream.
 *
 * All entry points and routines use the platform's default C calling
 * convention (cdecl on 32-bit Windows).
 */
#ifndef SDWFILTER_H
#define SDWFILTER_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(SDWFILTER_BUILDING)
#    define VW_API __declspec(dllexport)
#  else
#    define VW_API __declspec(dllimport)
#  endif
#  define VW_CALL __cdecl
#else
#  if defined(SDWFILTER_BUILDING)
#    define VW_API __attribute__((visibility("default")))
#  else
#    define VW_API
#  endif
#  define VW_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * Basic types
 */

/* Opaque per-document procedure context, made by VwAllocProc. */
typedef struct VwProc VwProc;

/* A user value handed back to every output routine: an unsigned integer as
 * wide as a pointer (32 bits on 32-bit Windows), so it can carry an address. */
typedef uintptr_t VwUser;

/* A generic entry point or routine pointer, as stored in the entry table and
 * passed to VwSetSoRtn. Cast it to the routine's own type to call it. */
/* clang-format off */
typedef void (VW_CALL *VwFunc)(void);
/* clang-format on */

/* ---------------------------------------------------------------------------
 * Host streams
 *
 * A host stream handle is the address of a VwHostStream record. The document
 * storage handed to the stream entry points and every sub-stream returned by
 * its Open slot have this form; a host usually embeds the record as the first
 * member of its own stream structure. Slots return 0 for success.
 */
typedef struct VwHostStream VwHostStream;

/* The queries the filter asks with GetInfo, and the kind and mode it passes
 * to Open; it asks and passes no others. */

/* GetInfo query on the document storage: its named sub-streams can be opened
 * with Open. VwStreamOpen fails unless the answer is 0. */
#define VW_QUERY_OPENS_SUBSTREAMS 4
/* GetInfo query on a sub-stream: Seek64 and Tell64 work on it, so the filter
 * positions with them (when both slots are present) rather than Seek and Tell. */
#define VW_QUERY_SEEKS_64 24
/* Open kind: a sub-stream named in the request, inside the request's parent. */
#define VW_OPEN_SUBSTREAM 11
/* Open mode: for reading. */
#define VW_OPEN_READ 1

/* What the filter passes to Open: the storage to open in and the name of the
 * sub-stream. The filter writes the name and its NUL; the rest of name is
 * left as it happens to be. Valid only during the Open call. */
typedef struct VwSubStreamRequest {
    VwHostStream *parent; /* the storage holding the sub-stream */
    char name[256];       /* NUL-terminated sub-stream name */
} VwSubStreamRequest;

/* clang-format off */
struct VwHostStream {
    /* Slot 0. Closes a sub-stream the filter opened; called once per
     * sub-stream. Never called on the document storage. Result ignored. */
    int32_t (VW_CALL *Close)(VwHostStream *stream);
    /* Slot 1. Reads up to wanted bytes at the current position into buffer,
     * writes the number delivered to *delivered and advances the position by
     * it; 0 bytes at the end. A non-zero result means nothing was delivered,
     * whatever *delivered says. The filter wants its read buffer's size each
     * time: global option UT_OPTION_READ_BUFFER_KIB (112, see sdwhostutil.h)
     * in KiB, 2 KiB when the option is not set. */
    int32_t (VW_CALL *Read)(VwHostStream *stream, void *buffer, uint32_t wanted,
                            uint32_t *delivered);
    /* Slot 2. Reserved; never called. */
    void *reserved;
    /* Slot 3. Sets the position; the filter always passes origin 0 (from
     * the start). */
    int32_t (VW_CALL *Seek)(VwHostStream *stream, int32_t origin, uint32_t position);
    /* Slot 4. Writes the current position to *position. Result ignored. */
    int32_t (VW_CALL *Tell)(VwHostStream *stream, uint32_t *position);
    /* Slot 5. Answers a query about the stream with 0 ("yes") or not; result
     * is always null. The filter asks VW_QUERY_OPENS_SUBSTREAMS of the
     * storage and VW_QUERY_SEEKS_64 of each sub-stream. */
    int32_t (VW_CALL *GetInfo)(VwHostStream *stream, int32_t query, void *result);
    /* Slot 6. Called through the storage's record with kind VW_OPEN_SUBSTREAM
     * and mode VW_OPEN_READ: opens for reading the sub-stream request->name
     * inside request->parent, writes its handle to *handle and answers 0;
     * non-zero when there is no such sub-stream. */
    int32_t (VW_CALL *Open)(VwHostStream **handle, int32_t kind,
                            VwSubStreamRequest *request, int32_t mode);
    /* Slot 7, may be null. 64-bit Seek; origin 0. */
    int32_t (VW_CALL *Seek64)(VwHostStream *stream, int32_t origin, int64_t position);
    /* Slot 8, may be null. 64-bit Tell. Result ignored. */
    int32_t (VW_CALL *Tell64)(VwHostStream *stream, int64_t *position);
};
/* clang-format on */

/* ---------------------------------------------------------------------------
 * Records the filter fills or passes
 */

/* File information that VwStreamOpen fills on success. */
typedef struct VwFileInfo {
    uint32_t fileType;    /* 120: a StarOffice Writer document */
    uint32_t version;     /* 0x00030100 */
    uint8_t unused[8];    /* not written by the filter */
    char displayName[48]; /* "StarOffice Writer", NUL-terminated */
} VwFileInfo;

/* Passed with OutTagBegin for a document property; tagId repeats the
 * property's tag id. Valid only during the call. */
typedef struct VwTagInfo {
    uint32_t tagId;
} VwTagInfo;

/* Passed with OutObjectInfo: 21 fields describing the object that owns the
 * embedded text span that follows. Valid only during the call. */
typedef struct VwObjectInfo {
    int32_t field[21];
} VwObjectInfo;

/* Passed with OutSectionSetting; the same record for both calls of a
 * document. Valid only during the call. */
typedef struct VwSectionSetting {
    int32_t field[9];
} VwSectionSetting;

/* Size in bytes of the block VwGetData and VwSetData copy (also VwGetInfo
 * code 1). */
#define VW_SAVE_BLOCK_SIZE 12

/* Size of the host's entry table: VwGetRtns writes slots 0 to 35. */
#define VW_ENTRY_TABLE_SLOTS 36

/* The values the stream entry points return. */
#define VW_STATUS_OK     0
#define VW_STATUS_FAILED 9

/* ---------------------------------------------------------------------------
 * Output routines
 *
 * The host registers each routine by id with VwSetSoRtn((VwFunc)routine, ..).
 * The filter calls it with the routine's own arguments followed by the two
 * user values of VwSetUser. Only the answer to OutBreak kind 1 is looked at;
 * every other result is ignored, so routines should return 0.
 */
#define VW_OUT_CHAR                1
#define VW_OUT_SPECIAL_CHAR        2
#define VW_OUT_BREAK               5
#define VW_OUT_SECTION_INFO        18
#define VW_OUT_ERROR               20
#define VW_OUT_TAG_BEGIN           49
#define VW_OUT_TAG_END             50
#define VW_OUT_EMBEDDED_TEXT_OWNER 73
#define VW_OUT_EMBEDDED_TEXT_REF   74
#define VW_OUT_OBJECT_INFO         76
#define VW_OUT_SECTION_SETTING     77

/* Lowest and highest routine id; ids 119 and 120 have no slot. */
#define VW_ROUTINE_ID_MIN 1
#define VW_ROUTINE_ID_MAX 145

/* Break kinds of OutBreak (extended delivery adds VW_BREAK_LINE, below). */
#define VW_BREAK_PARAGRAPH 1 /* end of a paragraph or of a line of text */
#define VW_BREAK_DOCUMENT  2 /* end of the document */

/* Tag kinds of OutTagBegin and OutTagEnd. */
#define VW_TAG_PROPERTY      0xA0010004u /* a document property */
#define VW_TAG_EMBEDDED_TEXT 0xA00A0000u /* an embedded text span */

/* Document property tag ids (the second argument of OutTagBegin). */
#define VW_PROP_COMMENT         0x01
#define VW_PROP_KEYWORDS        0x02
#define VW_PROP_CHANGE_AUTHOR   0x03
#define VW_PROP_SUBJECT         0x05
#define VW_PROP_TITLE           0x06
#define VW_PROP_CHARACTERS      0x14
#define VW_PROP_PAGES           0x15
#define VW_PROP_WORDS           0x16
#define VW_PROP_CREATION_DATE   0x17
#define VW_PROP_EDITING_TIME    0x1C
#define VW_PROP_PRINT_DATE      0x21
#define VW_PROP_CREATION_AUTHOR 0x26
#define VW_PROP_CHANGE_DATE     0x2E
#define VW_PROP_REVISION        0x30
#define VW_PROP_VERSION_DATE    0x38
#define VW_PROP_VERSION_TEXT    0x39
#define VW_PROP_VERSION_COMMENT 0x3A
#define VW_PROP_USER_FIELD      0x1F4

/* ---------------------------------------------------------------------------
 * Extended delivery
 *
 * A host that sets global option 113 (UT_OPTION_EXTENDED_DELIVERY in
 * sdwhostutil.h) to a non-zero 32-bit value before VwStreamOpen receives
 * everything above and, besides, what a document says about itself that the
 * calls above leave out. The option is read once per document, by
 * VwStreamOpen. Unset or 0, every call is exactly as without it.
 *
 * With the option set:
 *
 * - After the properties above, "SfxDocumentInfo" is read a second time
 *   for these, in this order (each a VW_TAG_PROPERTY span like the others):
 *   the three stamps as date-times, the last print stamp's name, the four
 *   user fields as name and value pairs, the template's name, file name
 *   and date-time, and the editing time as a duration. A stamp is
 *   "YYYY-MM-DDTHH:MM:SS" (ISO 8601), or "YYYY-MM-DD" when its time is not
 *   a valid time of day; a date that is not valid (or "no date", 1 January
 *   1601) gives no span. A duration is "PT<h>H<m>M<s>S" (ISO 8601, e.g.
 *   "PT1H5M0S"). Texts with no characters give no span, except in the user
 *   fields: each field whose name or value holds a character gives a
 *   VW_PROP_USER_FIELD_NAME span (empty when the name is) right before a
 *   VW_PROP_USER_FIELD_VALUE span (empty when the value is), so a host
 *   pairs them by order.
 * - Each "VersionList" entry adds, after its VW_PROP_VERSION_DATE, the name
 *   of who saved it and the full date-time of its stamp.
 * - The text of text frames kept in the body's frame table (a record of tag
 *   'F', where frames anchored to a page are kept) is delivered where that
 *   table stands, one embedded text span per frame in stream order: each
 *   frame with text gets an object of kind VW_OBJECT_TEXT_FRAME (its 21
 *   VwObjectInfo fields 0), OutEmbeddedTextOwner, then the span with the
 *   frame's paragraphs. Frames holding no text (pictures, drawings) give
 *   nothing. Each of a frame's paragraphs gets, inside the span and before
 *   its characters, the style, kind, list, emphasis and break spans a body
 *   paragraph gets (see below); a frame's lists are its own, numbered
 *   apart from the body's.
 * - Right before the OutEmbeddedTextRef of a footnote or an endnote kept in
 *   a body paragraph, a VW_PROP_ANCHOR_PARAGRAPH span and a
 *   VW_PROP_ANCHOR_OFFSET span give, in decimal, where it stands: the
 *   paragraph's number, counting from 0 the kind-1 breaks the body
 *   delivered outside footnotes, endnotes and frames, and the characters
 *   delivered in that paragraph before it (a tab counts one). A return to
 *   the point VwStreamTell noted last (VwSetData, VwStreamSeek) counts the
 *   paragraphs from there as the first time.
 */
#define VW_PROP_CREATION_STAMP   0x201 /* creation date-time */
#define VW_PROP_CHANGE_STAMP     0x202 /* last change date-time */
#define VW_PROP_PRINT_STAMP      0x203 /* last print date-time */
#define VW_PROP_PRINT_AUTHOR     0x204 /* who printed it last */
#define VW_PROP_EDITING_DURATION 0x205 /* editing time, PT..H..M..S */
#define VW_PROP_USER_FIELD_NAME  0x206 /* a user field's name ... */
#define VW_PROP_USER_FIELD_VALUE 0x207 /* ... and its value, right after */
#define VW_PROP_TEMPLATE_NAME    0x208
#define VW_PROP_TEMPLATE_FILE    0x209 /* the template's file name */
#define VW_PROP_TEMPLATE_STAMP   0x20A /* the template's date-time */
#define VW_PROP_VERSION_AUTHOR   0x20B /* who saved a version ... */
#define VW_PROP_VERSION_STAMP    0x20C /* ... and when, as a date-time */
#define VW_PROP_ANCHOR_PARAGRAPH 0x20D /* the next reference span's paragraph ... */
#define VW_PROP_ANCHOR_OFFSET    0x20E /* ... and its offset in it */

/* The object kind of a text frame's embedded text (OutObjectInfo). */
#define VW_OBJECT_TEXT_FRAME 40

/* Tables, with extended delivery.
 *
 * The body's tables come as property spans (VW_TAG_PROPERTY, like the
 * document properties) that stand between the paragraphs they enclose,
 * each holding one decimal number:
 *
 *   VW_PROP_TABLE_BEGIN  the table's level: 1 for a table in the body's
 *                        text, 2 for one kept in a cell of such a table, ...
 *     VW_PROP_ROW_BEGIN    the row's number in its table, from 0
 *       VW_PROP_CELL_BEGIN   the cell's number in its row, from 0
 *         the cell's paragraphs (and any table kept in it)
 *       VW_PROP_CELL_END     the same number
 *     VW_PROP_ROW_END      the same number
 *   VW_PROP_TABLE_END    the same level
 *
 * Every begin has its end, and they nest as shown, whether the document is
 * whole or damaged: a table, row or cell whose record is cut short ends
 * where the record holding it ends, or with the document, before the
 * OutBreak of kind 2. A cell's number counts the cells before it in its
 * row; a host that lays the cells out on a grid puts a cell in the column
 * after those of the cells before it, each taking one column or as many as
 * its VW_PROP_CELL_COLUMNS span (below) says. Tables of the page styles
 * and of frames kept in the frame table give no spans (their text comes as
 * before). A
 * return to the point VwStreamTell noted last (VwSetData, VwStreamSeek)
 * finds the tables open that were open there; a return anywhere else finds
 * none open, and ends that belong to tables opened before are not
 * delivered. Tables nested more than eight deep give no spans below the
 * eighth level; their text comes as the cell's text. VwStreamOpen takes a
 * block of memory for following tables and styles; when the heap refuses
 * it, the document is delivered without any of the spans of this part and
 * the next.
 */
/* Cells spanning columns, with extended delivery: right after the
 * VW_PROP_CELL_BEGIN of a cell that spans more than one column of its table,
 * a VW_PROP_CELL_COLUMNS span holds the number of columns it spans, in
 * decimal. The columns are where the widths of the table's cells, laid side
 * by side row by row, end; a cell that spans one column, or of a table where
 * a cell's width is not found (or that has more than 64 column edges or 64
 * shared cell formats, or lies more than eight tables deep), gives none.
 * After a return to a point VwStreamTell noted (VwSetData, VwStreamSeek)
 * the tables open there give none either. Cells spanning rows are not
 * delivered. */
#define VW_PROP_CELL_COLUMNS 0x262

#define VW_PROP_TABLE_BEGIN 0x240
#define VW_PROP_TABLE_END   0x241
#define VW_PROP_ROW_BEGIN   0x242
#define VW_PROP_ROW_END     0x243
#define VW_PROP_CELL_BEGIN  0x244
#define VW_PROP_CELL_END    0x245

/* Paragraphs' styles and kinds, with extended delivery.
 *
 * The body's names come first, where the document keeps them (before its
 * text): one VW_PROP_STYLE_NAME span per name, in the document's order,
 * each holding the name's characters (a name may be empty, and the span is
 * delivered all the same, so that a host numbers them from 0 as it gets
 * them). The list holds the names of paragraph styles, character styles,
 * frame formats and others alike.
 *
 * Right before the characters of each paragraph of the body's text (and of
 * the notes', cells' and text frames' text, which the walk delivers the
 * same way; not of the page styles), in this order:
 *
 *   VW_PROP_PARAGRAPH_STYLE  the number of the paragraph's style among the
 *                            VW_PROP_STYLE_NAME spans, from 0
 *   VW_PROP_HEADING_LEVEL    only for a heading: its level, 1 to 10, when
 *                            the style is one of StarOffice's own heading
 *                            styles ("Heading 1" to "Heading 10", by
 *                            whatever name the document's language gives it)
 *   VW_PROP_LIST_LEVEL       only for a list item: its list level, 1 to 10
 *                            (a paragraph of a Writer 3.x or 4.0 list that
 *                            shows no number of its own gives none; a Writer
 *                            5 one gives its level and kind but no number)
 *
 * Each holds a decimal number and belongs to the paragraph whose
 * characters follow (the first, when its text holds line breaks). After
 * VW_PROP_LIST_LEVEL come the list spans below.
 */
/* Sections, with extended delivery: a section of the body (a named region
 * of its text) begins with a VW_PROP_SECTION_BEGIN span holding the
 * section's name, and ends with a VW_PROP_SECTION_END span holding its level
 * (1 for a section in the body's text, 2 for one inside it, ...). They stand
 * between paragraphs like the table spans and nest with them: a section may
 * hold tables, and a cell may hold sections. */
#define VW_PROP_SECTION_BEGIN 0x24A
#define VW_PROP_SECTION_END   0x24B

/* Bold, italic and underline, with extended delivery: right after a
 * paragraph's VW_PROP_PARAGRAPH_STYLE (and any VW_PROP_HEADING_LEVEL, or
 * VW_PROP_LIST_LEVEL and the list spans), one VW_PROP_BOLD span for each stretch of the
 * paragraph's characters set in bold, then one VW_PROP_ITALIC span for each
 * set in italic, then one VW_PROP_UNDERLINE span for each underlined with a
 * single line. Each holds two decimal numbers separated by a space: the
 * offset of the stretch's first character and that of the character after
 * its last, counting the characters delivered for the paragraph's text
 * record from 0 (each OutChar, tab, soft hyphen and line break is one).
 * The stretches of a kind are in order and do not overlap or touch.
 * What the characters are given themselves comes first, then what the
 * paragraph is given, then what the paragraph's style gives (with the
 * styles it inherits from, by the document's "SfxStyleSheets", which
 * VwStreamSection reads into a block of its own after the page styles;
 * without that stream, or when the heap refuses the block, the paragraphs
 * come without what their styles give). What character styles give is not
 * delivered, nor other kinds of underline, strike, superscript and
 * subscript: the documents do not show how they are kept with the
 * confidence needed. */
#define VW_PROP_BOLD      0x24C
#define VW_PROP_ITALIC    0x24D
#define VW_PROP_UNDERLINE 0x258

/* Page and column breaks, with extended delivery: right after a
 * paragraph's other spans (its style, levels, bold and italic), a
 * VW_PROP_PAGE_BREAK span when the paragraph begins a new page, or a
 * VW_PROP_COLUMN_BREAK span when it begins a new column, each holding the
 * word "before": the break stands before the paragraph whose characters
 * follow. Only the breaks the paragraph is given itself are delivered (not
 * those of its style, nor a break after a paragraph, nor the new page that
 * a change of page style begins). */
#define VW_PROP_PAGE_BREAK   0x260
#define VW_PROP_COLUMN_BREAK 0x261

#define VW_PROP_STYLE_NAME      0x246
#define VW_PROP_PARAGRAPH_STYLE 0x247
#define VW_PROP_HEADING_LEVEL   0x248
#define VW_PROP_LIST_LEVEL      0x249

/* List items, with extended delivery: right after a list item's
 * VW_PROP_LIST_LEVEL, in this order and each only when the document's
 * numbering rules say it for certain:
 *
 *   VW_PROP_LIST_KIND    VW_LIST_NUMBERED or VW_LIST_BULLETED, in decimal
 *   VW_PROP_LIST_NUMBER  a numbered item's number, in decimal ("3" for the
 *                        third item of a list starting at 1; Writer 5 items
 *                        as Writer counted them, so a list taken up again
 *                        after other paragraphs goes on counting)
 *   VW_PROP_LIST_FORMAT  how the number is written: "1", "a", "A", "i" or
 *                        "I" (as HTML's ol type)
 *   VW_PROP_LIST_LABEL   the label as shown: the level's prefix, the
 *                        number so written and its suffix ("1.", "a)",
 *                        "IV."), or a bullet's character (0x95, a bullet in
 *                        the document's character set); characters as the
 *                        text's are, untranslated
 *
 * A numbered item that shows no number (Writer 5) gives its kind only; a
 * kind left out is not known (the rule does not store the level), and a
 * host may take the kind of the list the item is in. The labels do not
 * include the numbers of the levels above (a rule whose label shows them
 * gives no label).
 *
 * A host groups items into lists so: a list is a run of list items in
 * adjacent paragraphs of the same text (a paragraph that is no list item,
 * a table or a section ends it); inside it an item of a deeper level
 * begins a list nested in the item before, and a list of a level ends where
 * an item of a level above it comes. An item whose kind or format differs
 * from the item before it of the same level (in the same run, since an item
 * of a level above) begins a new list of its level.
 *
 * For these spans VwStreamSection opens the "SwNumRules" sub-stream (Writer
 * 5's rules) when the storage has it; it delivers nothing of its own. A
 * Writer 3.x or 4.0 item is numbered by the rule its text gave last; after
 * a return to the point VwStreamTell noted, the items are numbered as the
 * first time.
 */
#define VW_PROP_LIST_KIND   0x250
#define VW_PROP_LIST_NUMBER 0x251
#define VW_PROP_LIST_FORMAT 0x252
#define VW_PROP_LIST_LABEL  0x253

#define VW_LIST_NUMBERED 1
#define VW_LIST_BULLETED 2

/* Extended delivery: the characters of a paragraph.
 *
 * - A manual line break inside a paragraph (a line feed in a text record)
 *   is OutBreak with kind VW_BREAK_LINE, whose answer is not looked at: the
 *   paragraph goes on after it, and only VW_BREAK_PARAGRAPH ends it. The
 *   anchors above count a line break as one character of its paragraph.
 * - A soft hyphen, kept in a text record as a placeholder byte that the
 *   classic delivery drops, is OutSpecialChar with kind
 *   VW_SPECIAL_SOFT_HYPHEN at its place (U+00AD); the anchors count it as
 *   one character.
 */
#define VW_BREAK_LINE          0x220 /* OutBreak: a line break in the paragraph */
#define VW_SPECIAL_SOFT_HYPHEN 0x221 /* OutSpecialChar: U+00AD */

/* Extended delivery: comments.
 *
 * A comment kept in a paragraph (a note shown beside the text, not part of
 * it) is delivered right after its paragraph instead of as its text:
 * a VW_PROP_COMMENT_DATE span with its date ("YYYY-MM-DD", left out when
 * the stored date is not valid), a VW_PROP_COMMENT_AUTHOR span with its
 * author's name (left out when empty), in the body its place as a
 * VW_PROP_ANCHOR_PARAGRAPH and a VW_PROP_ANCHOR_OFFSET span (as for a
 * footnote), then an object of kind VW_OBJECT_COMMENT (its 21 VwObjectInfo
 * fields 0), OutEmbeddedTextOwner and an embedded text span whose
 * paragraphs are the comment's lines. A host pairs the date and the
 * author with the span that follows them. The comment's paragraphs are not
 * counted as body paragraphs.
 */
/* Extended delivery: every date-time stamp span above (VW_PROP_*_STAMP)
 * that has a time of day is followed right away by a
 * VW_PROP_STAMP_HUNDREDTHS span holding the two digits ("00" to "99") of
 * the hundredths of its second, as the document stores them. */
#define VW_PROP_STAMP_HUNDREDTHS 0x224 /* the hundredths of the stamp before */

#define VW_PROP_COMMENT_DATE   0x222 /* the next comment span's date ... */
#define VW_PROP_COMMENT_AUTHOR 0x223 /* ... and its author */
#define VW_OBJECT_COMMENT      50    /* OutObjectInfo: the owner of a comment's span */

/* 1: one character; code is a 16-bit character code of the document's 8-bit
 * character set (0 to 255) or of a property's value text. */
/* clang-format off */
typedef int32_t (VW_CALL *VwOutCharRoutine)(uint32_t code, VwUser user1, VwUser user2);
/* 2: a special character; the filter passes 1, a tab, and with extended
 * delivery VW_SPECIAL_SOFT_HYPHEN. */
typedef int32_t (VW_CALL *VwOutSpecialCharRoutine)(uint32_t kind, VwUser user1, VwUser user2);
/* 5: a break of the given kind (VW_BREAK_*); zero is 0. For kind 1 closing a
 * paragraph, a non-zero answer (low 16 bits) makes VwStreamRead return after
 * this paragraph; the next VwStreamRead goes on from there. */
typedef int32_t (VW_CALL *VwOutBreakRoutine)(uint32_t kind, uint32_t zero, VwUser user1,
                                             VwUser user2);
/* 18: the section begins; the filter passes (0, 0, 0). */
typedef int32_t (VW_CALL *VwOutSectionInfoRoutine)(uint32_t a, uint32_t b, uint32_t c,
                                                   VwUser user1, VwUser user2);
/* 20: an error in the body's records; the filter passes 9. */
typedef int32_t (VW_CALL *VwOutErrorRoutine)(uint32_t code, VwUser user1, VwUser user2);
/* 49: a tag span opens. For a document property: (VW_TAG_PROPERTY, property
 * id, VwTagInfo *). For an embedded text span: (VW_TAG_EMBEDDED_TEXT, tag id,
 * NULL). The characters delivered until the matching OutTagEnd belong to it. */
typedef int32_t (VW_CALL *VwOutTagBeginRoutine)(uint32_t kind, uint32_t tagId,
                                                const VwTagInfo *info, VwUser user1,
                                                VwUser user2);
/* 50: the open span of this kind closes; minusOne is -1. */
typedef int32_t (VW_CALL *VwOutTagEndRoutine)(uint32_t kind, int32_t minusOne,
                                              VwUser user1, VwUser user2);
/* 73: the embedded text span tagId (opened next) belongs to object objectId;
 * zero is 0. */
typedef int32_t (VW_CALL *VwOutEmbeddedTextOwnerRoutine)(uint32_t zero, uint32_t tagId,
                                                         uint32_t objectId, VwUser user1,
                                                         VwUser user2);
/* 74: the embedded text span tagId (opened next) is the text of a reference
 * of kind 1 or 2. */
typedef int32_t (VW_CALL *VwOutEmbeddedTextRefRoutine)(uint32_t kind, uint32_t tagId,
                                                       VwUser user1, VwUser user2);
/* 76: an object of kind 14 or 22 with its description. */
typedef int32_t (VW_CALL *VwOutObjectInfoRoutine)(uint32_t kind, uint32_t objectId,
                                                  const VwObjectInfo *info, VwUser user1,
                                                  VwUser user2);
/* 77: a section setting; selector 1, then 2, with the same record; zero is 0. */
typedef int32_t (VW_CALL *VwOutSectionSettingRoutine)(uint32_t selector,
                                                      const VwSectionSetting *setting,
                                                      uint32_t zero, VwUser user1,
                                                      VwUser user2);
/* clang-format on */

/* ---------------------------------------------------------------------------
 * Set-up entry points
 */

/* Fills the host's entry table (VW_ENTRY_TABLE_SLOTS slots) with the
 * filter's entry points, as far as version allows; version 0 only clears
 * slots 34 and 35. */
VW_API void VW_CALL VwGetRtns(VwFunc *table, uint16_t version);

/* Makes a zero-filled procedure context; NULL when there is no memory. */
VW_API VwProc *VW_CALL VwAllocProc(void);

/* Frees a procedure context. Close the document first. */
VW_API void VW_CALL VwFreeProc(VwProc *proc);

/* Writes value to *out and installs SODummy in every routine slot. Call it
 * before registering routines. */
VW_API void VW_CALL VwLocalUp(uint32_t value, uint32_t *out, VwProc *proc);

/* Writes value to *out. */
VW_API void VW_CALL VwLocalDown(uint32_t value, uint32_t *out);

/* Stores the two values passed last to every output routine. */
VW_API void VW_CALL VwSetUser(VwUser first, VwUser second, VwProc *proc);

/* Registers an output routine by id (VW_OUT_*); NULL restores SODummy.
 * Unknown ids (below 1, above 145, 119, 120) are ignored. */
VW_API void VW_CALL VwSetSoRtn(int16_t id, VwFunc routine, VwProc *proc);

/* Copies the save block (the body position recorded by VwStreamTell and the
 * object and tag id counters, VW_SAVE_BLOCK_SIZE bytes) to block. */
VW_API void VW_CALL VwGetData(void *block, VwProc *proc);

/* Copies VW_SAVE_BLOCK_SIZE bytes from block back into the save block. */
VW_API void VW_CALL VwSetData(const void *block, VwProc *proc);

/* Answers a question about the filter: for codes 1 to 13 writes the answer
 * to out and returns 1, else writes nothing and returns 0.
 *
 *   code  written to out
 *     1   16 bits: the save block's size, VW_SAVE_BLOCK_SIZE (12)
 *     2   16 bits: the size of the filter's area of a context (44 in the
 *         32-bit Windows DLL, more where pointers are wider)
 *     3   16 bits: 0
 *     4   16 bits: 400
 *     5   16 bits: 440
 *     6   16 bits: 1
 *     7   16 bits: the format identifier, 1165
 *     8   the build date, "Jun  3 2015" with its NUL (12 bytes)
 *     9   the build time, "03:43:32" with its NUL (9 bytes)
 *    10   16 bits: 0
 *    11   16 bits: 0
 *    12   32 bits: 0x12345678, whose bytes show the host the order in which
 *         the filter stores a 32-bit value
 *    13   32 bits: 0
 *
 * Codes 3 to 6, 10, 11 and 13 are fixed answers kept for the host framework,
 * which asks them of a filter; the filter attaches no meaning to them:
 * nothing it does depends on them, and they are the same in every build. */
VW_API uint32_t VW_CALL VwGetInfo(void *out, uint16_t code);

/* Reads no arguments; returns 0. */
VW_API uint16_t VW_CALL VwDoSpecial(void);

/* The do-nothing routine, the default of every routine slot. It reads no
 * arguments, so it stands in for a routine of any arity. Also exported as
 * VwGetSectionDataFunc, VwSetSectionDataFunc and VwStreamReadRecord. */
VW_API void VW_CALL SODummy(void);
VW_API void VW_CALL VwGetSectionDataFunc(void);
VW_API void VW_CALL VwSetSectionDataFunc(void);
VW_API void VW_CALL VwStreamReadRecord(void);

/* ---------------------------------------------------------------------------
 * Per-document entry points. Each takes the document storage first and the
 * context last, and returns VW_STATUS_OK or VW_STATUS_FAILED.
 */

/* Opens the document's body. Fills *info on success; unused1 and unused2 are
 * not read. On failure nothing stays open and *info is untouched. */
VW_API uint16_t VW_CALL VwStreamOpen(VwHostStream *document, uint32_t unused1, uint32_t unused2,
                                     VwFileInfo *info, VwProc *proc);

/* Called once after VwStreamOpen: delivers the section start, the document
 * properties, the version history, the statistics and the page styles'
 * texts, then two section settings. On failure the body is closed. */
VW_API uint16_t VW_CALL VwStreamSection(VwHostStream *document, VwProc *proc);

/* Delivers the body from where the last call stopped, until the end of the
 * document (OutBreak kind 2) or a paragraph break the host answered non-zero.
 * Returns 0.
 *
 * Work is bounded by the document's size. A repeat record (tag 'i') delivers
 * the record before it again as many times as its count says, and the host's
 * answers to the breaks of those repetitions are not looked at. So a stored
 * count above 65,535 is taken as 65,535, and all the repetitions of one
 * document together read again at most 64 KiB plus 16 bytes for every byte
 * of the stream before the repeat record (the repetition that crosses that
 * budget is made whole); a repeat record that finds it spent repeats
 * nothing. Documents StarOffice wrote stay far below it. Everything
 * else reads each byte of a stream a bounded number of times, so a document
 * of n bytes costs O(n) output routine calls and host stream calls. */
VW_API uint16_t VW_CALL VwStreamRead(VwHostStream *document, VwProc *proc);

/* Records the body position in the save block. Returns 0. */
VW_API uint16_t VW_CALL VwStreamTell(VwHostStream *document, VwProc *proc);

/* Returns the body to the position in the save block. Returns 0. Together with
 * VwGetData and VwSetData this brings back a point recorded earlier. */
VW_API uint16_t VW_CALL VwStreamSeek(VwHostStream *document, VwProc *proc);

/* Releases the body; harmless when it is not open. */
VW_API void VW_CALL VwStreamClose(VwHostStream *document, VwProc *proc);

#ifdef __cplusplus
}
#endif

#endif /* SDWFILTER_H */
