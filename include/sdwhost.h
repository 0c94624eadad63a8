/* SPDX-License-Identifier: MIT */
/*
 * sdwhost.h: the C interface of the sdwfilter host library.
 *
 * The host library opens a StarOffice Writer document (an OLE2 compound
 * file) from a path, a memory buffer or a file descriptor, converts it with
 * the sdwfilter library and hands over what the filter delivers, decoded to
 * UTF-8: as events through callbacks while the document is read, as a
 * document model to walk afterwards, or both. It is the library sdwcat is
 * built on; a program that needs the text of a document writes no host of its
 * own.
 *
 * A conversion:
 *
 *     sdwhost_result *result = NULL;
 *     sdwhost_status status = sdwhost_convert_path("letter.sdw", NULL, NULL, NULL, &result);
 *     if (status == SDWHOST_OK) {
 *         const sdwhost_document *document = sdwhost_result_document(result);
 *         for (size_t i = 0; i < sdwhost_document_paragraph_count(document); i++)
 *             puts(sdwhost_document_paragraph(document, i, NULL));
 *     } else {
 *         fprintf(stderr, "%s\n", sdwhost_result_message(result));
 *     }
 *     sdwhost_result_free(result);
 *
 * Handles are opaque. Every text the library hands over is UTF-8 and
 * NUL-terminated; where a length can be asked for, it is the number of bytes
 * without the NUL (a text may hold a NUL of its own). Several threads may
 * convert at once, each with its own result; an options record may be shared
 * by threads once it is set up. The library keeps no process-wide state of
 * its own but the note of which filter settings the running conversions use
 * (below); GLib keeps its type registry and log handlers for libgsf.
 * Functions given a null handle where a handle is needed do nothing and
 * return 0, NULL or SDWHOST_ERROR_INVALID_ARGUMENT.
 *
 * The filter reads two settings from the process-wide option store of
 * sdwhostutil.h: the read buffer size (option 112) and extended delivery
 * (option 113). The library sets both for each conversion from its options,
 * and lets conversions that need other values of them wait until the running
 * ones have finished; a program that converts through this library should not
 * set those two options itself meanwhile.
 */
#ifndef SDWHOST_H
#define SDWHOST_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(SDWHOST_BUILDING)
#    define SDWHOST_API __declspec(dllexport)
#  else
#    define SDWHOST_API __declspec(dllimport)
#  endif
#else
#  define SDWHOST_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * Results of a conversion
 */

/* What became of an input, for the user, as sdwcat's manifest, JSON and
 * summary count it. The rules: a file that cannot be read, or a compound
 * file whose structure cannot be read and that nothing marks as a Writer
 * document, is unreadable; a file met while searching a directory that is
 * plainly not a Writer document (not a compound file, no Writer stream) is
 * passed over, one named by the user failed; every other document that was
 * not converted failed. A converted document is read in part when some of
 * it could not be read, converted with warnings when it has warnings, else
 * converted. */
typedef enum sdwhost_outcome {
    SDWHOST_OUTCOME_CONVERTED = 0,
    SDWHOST_OUTCOME_CONVERTED_WITH_WARNINGS = 1,
    SDWHOST_OUTCOME_READ_IN_PART = 2,
    SDWHOST_OUTCOME_FAILED = 3,
    SDWHOST_OUTCOME_UNREADABLE = 4,
    SDWHOST_OUTCOME_PASSED_OVER = 5 /* also: not converted because its output exists */
} sdwhost_outcome;

/* The outcome's name: "converted", "converted with warnings", "read in
 * part", "failed", "unreadable", "passed over"; a static string ("failed"
 * for an unknown value). */
SDWHOST_API const char *sdwhost_outcome_name(sdwhost_outcome outcome);

/* The outcome by its name; -1 for a name that is none. */
SDWHOST_API int sdwhost_outcome_of_name(const char *name);

/* 1 when the outcome counts against a run (read in part, failed,
 * unreadable): sdwcat and the Python module's commands then exit with 1. */
SDWHOST_API int sdwhost_outcome_is_problem(sdwhost_outcome outcome);

/* What a conversion (or a probe) came to. */
typedef enum sdwhost_status {
    SDWHOST_OK = 0,                        /* converted (perhaps with warnings) */
    SDWHOST_ERROR_NOT_COMPOUND_FILE = 1,   /* not an OLE2 compound file (or empty) */
    SDWHOST_ERROR_NOT_WRITER_DOCUMENT = 2, /* a compound file without "StarWriterDocument" */
    SDWHOST_ERROR_DAMAGED_FILE = 3,        /* a compound file libgsf cannot read */
    SDWHOST_ERROR_REFUSED = 4,             /* the filter answered a failure status */
    SDWHOST_ERROR_OUT_OF_MEMORY = 5,       /* memory ran out */
    SDWHOST_ERROR_READ = 6,                /* no such file, or it cannot be opened or read */
    SDWHOST_ERROR_INVALID_ARGUMENT = 7,    /* a null or unknown argument */
    SDWHOST_ERROR_STOPPED = 8,             /* a callback asked to stop */
    SDWHOST_ERROR_FAILED = 9               /* the conversion failed in the host */
} sdwhost_status;

/* A short English description of a status ("not a compound file", ...);
 * never NULL, a static string. */
SDWHOST_API const char *sdwhost_status_text(sdwhost_status status);

/* The library's version, "MAJOR.MINOR.PATCH"; a static string. */
SDWHOST_API const char *sdwhost_version(void);

/* Where a text was delivered: while the page styles (headers, footers and
 * other page-style texts) were read, or the body. */
typedef enum sdwhost_part { SDWHOST_PART_PAGE_STYLES = 0, SDWHOST_PART_BODY = 1 } sdwhost_part;

/* ---------------------------------------------------------------------------
 * Options
 *
 * An options record made with sdwhost_options_new holds the defaults:
 * character set "auto", page styles on, a read buffer of 2 KiB, extended
 * delivery off. Passing NULL for the options of a conversion means the
 * defaults. Setters return SDWHOST_OK or SDWHOST_ERROR_INVALID_ARGUMENT (the
 * option is left as it was).
 */
typedef struct sdwhost_options sdwhost_options;

/* A new options record with the defaults; NULL when there is no memory. */
SDWHOST_API sdwhost_options *sdwhost_options_new(void);

/* Frees an options record; NULL is allowed. No conversion may still use it. */
SDWHOST_API void sdwhost_options_free(sdwhost_options *options);

/* The documents' 8-bit character set: "auto" (the set each document's header
 * names, windows-1252 when it names none or an unknown one, with a warning)
 * or the name iconv knows an 8-bit set by ("ISO-8859-7", "IBM850", ...).
 * Unknown names are refused, and so are sets whose characters take more
 * than one byte (UTF-8, UTF-16, Shift_JIS): they would turn every document
 * into U+FFFD. Setting "auto" builds the tables of the sets documents name
 * at once (else the first conversion does). */
SDWHOST_API sdwhost_status sdwhost_options_set_charset(sdwhost_options *options, const char *name);

/* Whether the page styles' texts (headers, footers) are handed over: 1 (the
 * default) or 0. */
SDWHOST_API sdwhost_status sdwhost_options_set_page_styles(sdwhost_options *options, int on);

/* The filter's read buffer in KiB, 1 to 65536 (default 2). */
SDWHOST_API sdwhost_status sdwhost_options_set_buffer_kib(sdwhost_options *options, uint32_t kib);

/* Extended delivery (the filter's option 113): 1 asks the filter for all it
 * can deliver beyond the classic calls; 0 (the default) for the classic calls
 * alone. A filter that does not know the option delivers the classic calls. */
SDWHOST_API sdwhost_status sdwhost_options_set_extended(sdwhost_options *options, int on);

/* With extended delivery: each conversion writes the document's pictures
 * (sdwhost_document_picture_*) into directory, which must exist. A picture
 * whose container wraps an image of a common format is written as that
 * image (NAME.gif, .png, .jpg, .bmp, .wmf, .svm), any other as the stream
 * is stored (NAME.sdwpic); NAME is prefix and the picture's stream name,
 * each character but letters, digits, '-' and '_' made '_'. A NULL prefix
 * is the document's base name without its extension and '-' (the
 * rendering's file, or the path; "stdin-" for standard input).
 * Each file is written under a temporary name beginning with a dot and
 * renamed when complete; the directory is opened without following a
 * symbolic link, so nothing is written outside it, and no file there is
 * replaced: a name that is taken gets "-2", "-3", ... before its extension.
 * sdwhost_document_picture_file names the file written; a picture that
 * could not be written is named in a warning. NULL or "" writes none (the
 * default). */
SDWHOST_API sdwhost_status sdwhost_options_set_pictures(sdwhost_options *options,
                                                        const char *directory,
                                                        const char *prefix);
/* 1: the host answers 1 (stop) to every paragraph break the filter delivers,
 * as a host that reads a document in steps does; the filter goes on with
 * the next call. 0 (the default): it answers 0. For testing filters. */
SDWHOST_API sdwhost_status sdwhost_options_set_stop_every_paragraph(sdwhost_options *options,
                                                                    int on);

/* What the host makes of a character set name: 1 when iconv knows it and it
 * is an 8-bit set (a name sdwhost_options_set_charset takes), 0 when iconv
 * knows it but its characters take more than one byte, -1 when iconv does
 * not know it. "auto" gives 1. */
SDWHOST_API int sdwhost_charset_kind(const char *name);

/* ---------------------------------------------------------------------------
 * Events
 *
 * Callbacks that see the document while it is converted. Every member may be
 * NULL. Each callback gets the user pointer given to the conversion first;
 * a non-zero answer stops the conversion, which then ends with
 * SDWHOST_ERROR_STOPPED (the body may go on for up to one paragraph, whose
 * events are not delivered). Texts and spans are valid only during the call.
 * Callbacks run on the thread that called the conversion.
 *
 * The order: once the document properties and the page styles are read,
 * every property (in the order of sdwhost_document_property: version
 * entries and statistics after the others), then the page styles'
 * paragraphs outside any span, then each page-style span (span_begin, its
 * paragraphs, span_end); then the body, paragraph by paragraph, with the
 * body's spans opening and closing as they come; at the end every warning.
 * A body paragraph's text holds the text of the spans that opened and closed
 * inside it (a footnote's text is in its anchor's paragraph and in its span),
 * unless extended delivery is on (see there). With extended delivery the
 * items of sdwhost_document_metadata come as properties under those names
 * after the others, and each user field as "userFieldName" (its name) and
 * "userFieldValue"; a version entry's "versionAuthor" and "versionStamp"
 * with its other parts.
 */
typedef struct sdwhost_span sdwhost_span;

typedef struct sdwhost_events {
    /* sizeof(sdwhost_events) as the caller was compiled with it: members are
     * only ever added at the end, and those past size are taken as NULL. */
    size_t size;
    /* A document property, by name ("title", "creationAuthor", "userField",
     * "versionText", "pages", ... see sdwhost_document_property_name), with
     * the filter's tag id (a VW_PROP_* constant of sdwfilter.h). */
    int (*property)(void *user, const char *name, uint32_t id, const char *value, size_t length);
    /* A paragraph of the page styles (outside spans) or of the body ended
     * (a paragraph break of the filter). */
    int (*paragraph)(void *user, sdwhost_part part, const char *text, size_t length);
    /* An embedded text span opened: its object and reference are known (see
     * the sdwhost_span_* accessors). */
    int (*span_begin)(void *user, const sdwhost_span *span);
    /* A paragraph of the open span ended: the span's share of it. */
    int (*span_paragraph)(void *user, const sdwhost_span *span, const char *text, size_t length);
    /* The span closed (sdwhost_span_closed_by_host tells whether the filter
     * left it open at the end of the document). */
    int (*span_end)(void *user, const sdwhost_span *span);
    /* Something the user should know about the document, in words; also
     * kept in the result. */
    int (*warning)(void *user, const char *message);
} sdwhost_events;

/* ---------------------------------------------------------------------------
 * Converting
 *
 * Each conversion function opens the document, converts it and returns the
 * status; with result non-NULL it also stores a result handle there (NULL
 * only when memory ran out before one could be made), to be freed with
 * sdwhost_result_free whatever the status. options may be NULL (the
 * defaults); events may be NULL (no callbacks). With events, the body's text
 * (its paragraphs and those of its spans) is handed to the callbacks only,
 * and the result's document keeps everything else; without events, the
 * document holds it all.
 */
typedef struct sdwhost_result sdwhost_result;
typedef struct sdwhost_document sdwhost_document;

/* Converts the file at path (a file system path in the system's encoding). */
SDWHOST_API sdwhost_status sdwhost_convert_path(const char *path, const sdwhost_options *options,
                                                const sdwhost_events *events, void *user,
                                                sdwhost_result **result);

/* Converts a document held in memory: size bytes at bytes. The bytes are
 * copied; the caller may free them when the call returns. */
SDWHOST_API sdwhost_status sdwhost_convert_memory(const void *bytes, size_t size,
                                                  const sdwhost_options *options,
                                                  const sdwhost_events *events, void *user,
                                                  sdwhost_result **result);

/* Converts what can be read from the file descriptor fd, from its current
 * position to its end (a file, a pipe, a socket). The document is read into
 * memory first; the descriptor is left open. */
SDWHOST_API sdwhost_status sdwhost_convert_fd(int fd, const sdwhost_options *options,
                                              const sdwhost_events *events, void *user,
                                              sdwhost_result **result);

/* Tells whether the file at path is a StarOffice Writer document, by its
 * content: SDWHOST_OK, or the status a conversion would fail with before the
 * filter is asked (not a compound file, not a Writer document, damaged, read
 * error). Nothing is converted. */
SDWHOST_API sdwhost_status sdwhost_probe_path(const char *path);

/* The same for size bytes in memory. */
SDWHOST_API sdwhost_status sdwhost_probe_memory(const void *bytes, size_t size);

/* ---------------------------------------------------------------------------
 * The result of a conversion
 */

/* Frees a result and its document; NULL is allowed. */
SDWHOST_API void sdwhost_result_free(sdwhost_result *result);

/* The status the conversion returned. */
SDWHOST_API sdwhost_status sdwhost_result_status(const sdwhost_result *result);

/* Why the document was not converted, in words ("not an OLE2 compound
 * file", "refused by the filter (VwStreamSection status 9)", ...); "" when
 * it was. */
SDWHOST_API const char *sdwhost_result_message(const sdwhost_result *result);

/* The iconv name of the character set the text was decoded with; "" when the
 * document was not opened. */
SDWHOST_API const char *sdwhost_result_charset(const sdwhost_result *result);

/* 1 when the document was converted but some of it could not be read (a
 * stream of the storage that could not be read to its end, a read error, a
 * file that changed while it was read): the text is what could be read, and
 * a warning says which stream stopped where. 0 otherwise. */
SDWHOST_API int sdwhost_result_read_in_part(const sdwhost_result *result);

/* 1 when a document that was not converted is marked as a StarOffice Writer
 * document all the same: a compound file that is damaged, or has no
 * "StarWriterDocument" stream, but whose name (.sdw, .vor), "\1CompObj"
 * stream or what could be read of its directory says Writer. A caller that
 * sorts its inputs takes such a file for a Writer document that failed, not
 * for a file that is none (sdwcat: "failed", not "unreadable"). 0 otherwise. */
SDWHOST_API int sdwhost_result_marked_as_writer(const sdwhost_result *result);

/* The warnings about the document (unmapped bytes, an unknown character set,
 * records the filter reported as wrong, a side stream that was missing or
 * damaged and read as empty, what libgsf logged, ...), in order; a document
 * that was not converted keeps its warnings too. */
SDWHOST_API size_t sdwhost_result_warning_count(const sdwhost_result *result);
/* Warning index (0 to count - 1); NULL past the end. */
SDWHOST_API const char *sdwhost_result_warning(const sdwhost_result *result, size_t index);

/* What the conversion means for the user, as sdwcat's manifest and JSON
 * name it (see sdwhost_outcome). */
SDWHOST_API sdwhost_outcome sdwhost_result_outcome(const sdwhost_result *result);

/* The document model: what the filter delivered, also when the conversion
 * failed part-way (then as far as it came); NULL when the document was not
 * opened. Owned by the result and valid until it is freed. */
SDWHOST_API const sdwhost_document *sdwhost_result_document(const sdwhost_result *result);

/* ---------------------------------------------------------------------------
 * The document model
 *
 * Every accessor that takes an index returns NULL (or 0) for an index past
 * the end. Texts are owned by the document. The length pointers may be NULL.
 */

/* The document properties other than version entries and statistics, in the
 * order the filter delivered them. */
SDWHOST_API size_t sdwhost_document_property_count(const sdwhost_document *document);
/* The property's name: "title", "subject", "comment", "keywords",
 * "creationAuthor", "creationDate", "changeAuthor", "changeDate",
 * "printDate", "userField" (one per user field), "editingTime", "revision",
 * or "property-0xNNN" for a tag id without a name. */
SDWHOST_API const char *sdwhost_document_property_name(const sdwhost_document *document,
                                                       size_t index);
/* The property's tag id (VW_PROP_* of sdwfilter.h); 0 past the end. */
SDWHOST_API uint32_t sdwhost_document_property_id(const sdwhost_document *document, size_t index);
/* The property's value. Dates are MM/DD/YY and times HH:MM:SS as the filter
 * delivers them. */
SDWHOST_API const char *sdwhost_document_property_value(const sdwhost_document *document,
                                                        size_t index, size_t *length);
/* The value of the first property with this name, or NULL. */
SDWHOST_API const char *sdwhost_document_find_property(const sdwhost_document *document,
                                                       const char *name, size_t *length);

/* The version history, oldest first. Each part of an entry may be missing
 * (NULL). */
SDWHOST_API size_t sdwhost_document_version_count(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_version_text(const sdwhost_document *document,
                                                      size_t index);
SDWHOST_API const char *sdwhost_document_version_comment(const sdwhost_document *document,
                                                         size_t index);
SDWHOST_API const char *sdwhost_document_version_date(const sdwhost_document *document,
                                                      size_t index);

/* The statistics record's counts, as the texts the filter delivered; NULL
 * when the document holds none. */
SDWHOST_API const char *sdwhost_document_pages(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_words(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_characters(const sdwhost_document *document);

/* The body, one text per paragraph (tabs as U+0009). Empty when the
 * conversion handed the body to events. */
SDWHOST_API size_t sdwhost_document_paragraph_count(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_paragraph(const sdwhost_document *document, size_t index,
                                                   size_t *length);

/* The page styles' paragraphs outside any span. Empty with page styles off. */
SDWHOST_API size_t sdwhost_document_page_style_paragraph_count(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_page_style_paragraph(const sdwhost_document *document,
                                                              size_t index, size_t *length);

/* The embedded text spans (headers, footers, footnotes, ...), in the order
 * they opened; page-style spans are left out with page styles off. */
SDWHOST_API size_t sdwhost_document_span_count(const sdwhost_document *document);
/* Span index; owned by the document. */
SDWHOST_API const sdwhost_span *sdwhost_document_span(const sdwhost_document *document,
                                                      size_t index);

/* Counts over the document: text characters of body and page styles; bytes
 * the character set does not map (shown as U+FFFD); character codes above
 * 255 the filter delivered; records the filter reported as wrong. */
SDWHOST_API uint64_t sdwhost_document_character_count(const sdwhost_document *document);
SDWHOST_API uint64_t sdwhost_document_unmapped_byte_count(const sdwhost_document *document);
SDWHOST_API uint64_t sdwhost_document_wide_code_count(const sdwhost_document *document);
SDWHOST_API uint64_t sdwhost_document_record_error_count(const sdwhost_document *document);

/* ---------------------------------------------------------------------------
 * Extended delivery
 *
 * What the filter delivers besides when the options ask for extended
 * delivery (sdwhost_options_set_extended); without it these give NULL and 0.
 * A "DrawingLayer" stream that holds text boxes or form controls is not read:
 * a warning of the result names it and what it holds.
 * With it, the body's paragraphs also hold the body's own text only: the text
 * of footnotes, endnotes, text frames and comments is in their spans alone,
 * which are anchored where they stand (sdwhost_span_anchor). A paragraph's
 * manual line breaks are newlines (U+000A) in its text, its soft hyphens
 * U+00AD.
 */

/* An item of the document information by name: "creationStamp",
 * "changeStamp", "printStamp", "templateStamp" (ISO 8601 date-times,
 * YYYY-MM-DDTHH:MM:SS, or dates alone where the time is not valid),
 * "printAuthor" (who printed it last), "editingDuration" (an ISO 8601
 * duration), "templateName", "templateFile". NULL when the document holds
 * none, and for any other name. */
SDWHOST_API const char *sdwhost_document_metadata(const sdwhost_document *document,
                                                  const char *name);

/* The three stamps as precisely as the document gives them, by name:
 * "creationStampPrecise", "changeStampPrecise", "printStampPrecise" give
 * the local date-time with the hundredths of its second and, where the
 * storage's "\005SummaryInformation" property set holds the same instant in
 * UTC, its offset from UTC (YYYY-MM-DDTHH:MM:SS.hh or
 * YYYY-MM-DDTHH:MM:SS.hh+HH:MM); "creationStampUtc", "changeStampUtc",
 * "printStampUtc" the UTC instant (YYYY-MM-DDTHH:MM:SS.hhZ) where it is
 * known. A set whose stamp is no time zone's reading of the document's is
 * named in a warning, and the document's stamp is kept. NULL when the
 * document holds none, and for any other name. These are not delivered
 * through the events' property callback. */
SDWHOST_API const char *sdwhost_document_stamp(const sdwhost_document *document,
                                               const char *name);

/* What "\005SummaryInformation" holds that the document information has no
 * counterpart for, by libgsf's names ("meta:editing-duration" as an ISO 8601
 * duration where the document information has no editing time,
 * "meta:generator", "gsf:security", ...), with its value as text. */
SDWHOST_API size_t sdwhost_document_summary_item_count(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_summary_item_name(const sdwhost_document *document,
                                                           size_t index);
SDWHOST_API const char *sdwhost_document_summary_item_value(const sdwhost_document *document,
                                                            size_t index);

/* The user-defined fields with their names, in stream order. A name may be
 * empty. */
SDWHOST_API size_t sdwhost_document_user_field_count(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_user_field_name(const sdwhost_document *document,
                                                         size_t index);
SDWHOST_API const char *sdwhost_document_user_field_value(const sdwhost_document *document,
                                                          size_t index, size_t *length);

/* A version entry's author and its date-time (ISO 8601); NULL when
 * missing. */
SDWHOST_API const char *sdwhost_document_version_author(const sdwhost_document *document,
                                                        size_t index);
SDWHOST_API const char *sdwhost_document_version_date_time(const sdwhost_document *document,
                                                           size_t index);

/* The pictures of the storage's "EmbeddedPictures", one stream each, in
 * libgsf's order: the stream's name and size, its container ("GRF5", the
 * newer form; "graphic", the older one; "unknown"), the format of the image
 * it wraps ("PNG", "JPEG", "GIF", "BMP", "WMF", "SVM" for StarView's own
 * metafile; NULL where the container wraps none of these or its lengths do
 * not fit) and where in the stream that image begins (it runs to the
 * stream's end; 0 without a format). NULL and 0 past the end. */
SDWHOST_API size_t sdwhost_document_picture_count(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_picture_name(const sdwhost_document *document,
                                                      size_t index);
SDWHOST_API uint64_t sdwhost_document_picture_size(const sdwhost_document *document,
                                                   size_t index);
SDWHOST_API const char *sdwhost_document_picture_container(const sdwhost_document *document,
                                                           size_t index);
SDWHOST_API const char *sdwhost_document_picture_format(const sdwhost_document *document,
                                                        size_t index);
SDWHOST_API uint64_t sdwhost_document_picture_image_offset(const sdwhost_document *document,
                                                           size_t index);
/* The name of the file the picture was written to in the pictures
 * directory (sdwhost_options_set_pictures); NULL when none was written. */
SDWHOST_API const char *sdwhost_document_picture_file(const sdwhost_document *document,
                                                      size_t index);

/* ---------------------------------------------------------------------------
 * Structure (extended delivery)
 *
 * The body as a tree of blocks: a block is a paragraph of the body (named by
 * its index among the body's paragraphs, sdwhost_document_paragraph or the
 * order the paragraph callback got them) or a table; a table has rows of
 * cells, and each cell holds blocks in turn. Without extended delivery, and
 * in a document without tables, the blocks are the body's paragraphs in
 * order. Each paragraph has a style (one of the document's names) and may be
 * a heading or a list item with its level. Tables, rows and cells are
 * numbered from 0; a cell's column is its number in its row (the filter
 * does not deliver cells that span columns or rows).
 */

/* What a block is. */
typedef enum sdwhost_block_kind {
    SDWHOST_BLOCK_PARAGRAPH = 0,
    SDWHOST_BLOCK_TABLE = 1
} sdwhost_block_kind;

/* The body's blocks, in order. sdwhost_document_block writes the
 * paragraph's or the table's index to *item (when not NULL); past the end
 * it gives SDWHOST_BLOCK_PARAGRAPH and writes nothing. */
SDWHOST_API size_t sdwhost_document_block_count(const sdwhost_document *document);
SDWHOST_API sdwhost_block_kind sdwhost_document_block(const sdwhost_document *document,
                                                      size_t index, uint64_t *item);

/* The tables, in the order they begin (a table kept in a cell comes after
 * the table holding it); their level: 1 for a table in the body's text, 2
 * for one in a cell of such a table, ...; 0 past the end. */
SDWHOST_API size_t sdwhost_document_table_count(const sdwhost_document *document);
SDWHOST_API uint32_t sdwhost_document_table_level(const sdwhost_document *document, size_t table);
SDWHOST_API size_t sdwhost_document_table_row_count(const sdwhost_document *document, size_t table);
SDWHOST_API size_t sdwhost_document_table_cell_count(const sdwhost_document *document, size_t table,
                                                     size_t row);
/* A cell's column (its number in its row, plus the columns more than one
 * that the cells before it span); 0 past the end. */
SDWHOST_API uint32_t sdwhost_document_table_cell_column(const sdwhost_document *document,
                                                        size_t table, size_t row, size_t cell);
/* The columns a cell spans (extended delivery): 1, or more where the
 * widths of the table's cells say so; 0 past the end. */
SDWHOST_API uint32_t sdwhost_document_table_cell_columns(const sdwhost_document *document,
                                                         size_t table, size_t row, size_t cell);
/* A cell's blocks, as sdwhost_document_block gives the body's. */
SDWHOST_API size_t sdwhost_document_table_cell_block_count(const sdwhost_document *document,
                                                           size_t table, size_t row, size_t cell);
SDWHOST_API sdwhost_block_kind sdwhost_document_table_cell_block(const sdwhost_document *document,
                                                                 size_t table, size_t row,
                                                                 size_t cell, size_t index,
                                                                 uint64_t *item);

/* The body's sections, in the order they begin: the name, the level (1 in
 * the body's text, 2 in a section, ...; 0 past the end) and the body
 * paragraphs [*first, *end) they hold. sdwhost_document_section_paragraphs
 * returns 1 and fills those that are not NULL, or 0 past the end. */
SDWHOST_API size_t sdwhost_document_section_count(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_section_name(const sdwhost_document *document,
                                                      size_t section);
SDWHOST_API uint32_t sdwhost_document_section_level(const sdwhost_document *document,
                                                    size_t section);
SDWHOST_API int sdwhost_document_section_paragraphs(const sdwhost_document *document,
                                                    size_t section, uint64_t *first,
                                                    uint64_t *end);

/* The document's names (of its paragraph styles, character styles, frame
 * formats, ...), in the document's order; a name may be empty. */
SDWHOST_API size_t sdwhost_document_style_name_count(const sdwhost_document *document);
SDWHOST_API const char *sdwhost_document_style_name(const sdwhost_document *document, size_t index);
/* Body paragraph index's style name; NULL when it has none. */
SDWHOST_API const char *sdwhost_document_paragraph_style(const sdwhost_document *document,
                                                         uint64_t paragraph);
/* Body paragraph index's heading level (1 to 10) or list level (1 to 10);
 * 0 when it is no heading or no list item. */
SDWHOST_API uint32_t sdwhost_document_heading_level(const sdwhost_document *document,
                                                    uint64_t paragraph);
SDWHOST_API uint32_t sdwhost_document_list_level(const sdwhost_document *document,
                                                 uint64_t paragraph);

/* A list item's kind: SDWHOST_LIST_NUMBERED or SDWHOST_LIST_BULLETED; 0 when
 * body paragraph index is no list item or its kind is not known. */
#define SDWHOST_LIST_NUMBERED 1u
#define SDWHOST_LIST_BULLETED 2u
SDWHOST_API uint32_t sdwhost_document_list_kind(const sdwhost_document *document,
                                                uint64_t paragraph);
/* A list item's label as shown ("1.", "a)", "IV.", a bullet), UTF-8; NULL when
 * it is no list item or its label is not known. Valid as long as the
 * document. */
SDWHOST_API const char *sdwhost_document_list_label(const sdwhost_document *document,
                                                    uint64_t paragraph);
/* A numbered list item's number (0 when none is known), and the list a list
 * item belongs to: 1, 2, ... in the order the body's lists begin (0 for a
 * paragraph that is no list item). A list is a run of list items in
 * adjacent paragraphs, ended by any other paragraph, a table or a section,
 * and by a first-level item whose kind or number format differs from the
 * first-level item before it (docs/structure.md). */
SDWHOST_API uint32_t sdwhost_document_list_number(const sdwhost_document *document,
                                                  uint64_t paragraph);
SDWHOST_API uint32_t sdwhost_document_list_id(const sdwhost_document *document,
                                              uint64_t paragraph);

/* Body paragraph index's bold, italic and underline (extended delivery;
 * what the paragraph, its characters and its paragraph style give, see
 * VW_PROP_BOLD), as runs in order that do not overlap: their number, and run
 * number run's characters (from *first up to, not including, *end, counted
 * in code points of the paragraph's text) with its emphasis, the
 * SDWHOST_EMPHASIS_* bits over it (0 for a run or paragraph not there,
 * *first and *end then left as they were). */
#define SDWHOST_EMPHASIS_BOLD   1u
#define SDWHOST_EMPHASIS_ITALIC 2u
#define SDWHOST_EMPHASIS_UNDERLINE 4u
SDWHOST_API size_t sdwhost_document_emphasis_run_count(const sdwhost_document *document,
                                                       uint64_t paragraph);
SDWHOST_API uint32_t sdwhost_document_emphasis_run(const sdwhost_document *document,
                                                   uint64_t paragraph, size_t run,
                                                   uint64_t *first, uint64_t *end);

/* The break before body paragraph index (extended delivery; only a break
 * the paragraph is given itself): SDWHOST_BREAK_PAGE when it begins a new
 * page, SDWHOST_BREAK_COLUMN a new column, else SDWHOST_BREAK_NONE. */
#define SDWHOST_BREAK_NONE   0u
#define SDWHOST_BREAK_PAGE   1u
#define SDWHOST_BREAK_COLUMN 2u
SDWHOST_API uint32_t sdwhost_document_paragraph_break(const sdwhost_document *document,
                                                      uint64_t paragraph);

/* ---------------------------------------------------------------------------
 * Spans
 */

/* The span's tag id (the filter numbers spans from 1 in each document). */
SDWHOST_API uint32_t sdwhost_span_tag_id(const sdwhost_span *span);
/* Where it opened. */
SDWHOST_API sdwhost_part sdwhost_span_part(const sdwhost_span *span);
/* 1 when the filter named an object that owns the span (a header, footer or
 * other frame-like object), else 0. */
SDWHOST_API int sdwhost_span_has_object(const sdwhost_span *span);
/* The owning object's id, and its kind: 14 a header, 22 a footer, 40
 * (VW_OBJECT_TEXT_FRAME, with extended delivery) a text frame, 50
 * (VW_OBJECT_COMMENT, with extended delivery) a comment; 0 when the filter
 * named an owner it did not describe, or without an object. */
SDWHOST_API uint32_t sdwhost_span_object_id(const sdwhost_span *span);
SDWHOST_API uint32_t sdwhost_span_object_kind(const sdwhost_span *span);
/* Field index (0 to 20) of the owning object's description; 0 without one
 * or past the end. */
SDWHOST_API int32_t sdwhost_span_object_field(const sdwhost_span *span, size_t index);
/* The number of fields of an object description: 21. */
#define SDWHOST_OBJECT_FIELDS 21
/* The kind of reference whose text the span is, as the filter delivered it
 * with OutEmbeddedTextRef: 1 a footnote, 2 an endnote; 0 when it is none. */
SDWHOST_API uint32_t sdwhost_span_reference_kind(const sdwhost_span *span);
/* What the span is: "footnote" or "endnote" by its reference, "header",
 * "footer" or "frame" by its object, else "embedded"; a static string. */
SDWHOST_API const char *sdwhost_span_type(const sdwhost_span *span);
/* 1 when the span was still open at the end of the document and closed by
 * the host. */
SDWHOST_API int sdwhost_span_closed_by_host(const sdwhost_span *span);
/* Where a body span stands: the index of the body paragraph it is anchored
 * in and the number of that paragraph's characters before it. Returns 1 and
 * fills those that are not NULL; 0 for a page-style span. */
SDWHOST_API int sdwhost_span_anchor(const sdwhost_span *span, uint64_t *paragraph,
                                    uint64_t *offset);
/* With extended delivery, for a comment's span (object kind 50,
 * VW_OBJECT_COMMENT): its author's name and its date (YYYY-MM-DD). NULL
 * when the document stores none, and for any other span. */
SDWHOST_API const char *sdwhost_span_comment_author(const sdwhost_span *span);
SDWHOST_API const char *sdwhost_span_comment_date(const sdwhost_span *span);
/* The span's paragraphs (for a body span with events: none; they went to
 * span_paragraph). */
SDWHOST_API size_t sdwhost_span_paragraph_count(const sdwhost_span *span);
SDWHOST_API const char *sdwhost_span_paragraph(const sdwhost_span *span, size_t index,
                                               size_t *length);

/* ---------------------------------------------------------------------------
 * Rendering
 *
 * The library writes a document in the layouts sdwcat writes, as the
 * document converts: each layout's bytes go to the caller's write callback
 * in pieces (so a large document is never held whole), and the result is
 * that of the conversion. A layout is written the same whoever asks: the
 * same input and options give the same bytes from sdwcat, from the Python
 * module and from a C program.
 *
 * Page styles off (sdwhost_options_set_page_styles) leaves the page styles'
 * texts out of the text layout; the JSON holds them always. Extended delivery
 * adds the parts it delivers to the JSON, and changes the text layout's
 * body: frames where they stand, notes marked "[1]" and written after the
 * body.
 */

/* The layouts. */
typedef enum sdwhost_layout {
    /* the body, one paragraph a line; then the notes; then each page-style
     * text as a block after a blank line */
    SDWHOST_LAYOUT_TEXT = 0,
    /* one JSON object (file, properties, metadata with extended delivery,
     * versions, statistics, paragraphs, pageStyleParagraphs, spans, blocks
     * with extended delivery, warnings, status), indented by two spaces, and
     * a newline; a document
     * that failed gives {file, status, error, warnings} */
    SDWHOST_LAYOUT_JSON = 1,
    /* the same object on one line, and a newline */
    SDWHOST_LAYOUT_JSONL = 2,
    /* the filter's calls and the host's answers, one a line */
    SDWHOST_LAYOUT_TRACE = 3,
    /* one self-contained HTML5 file: metadata, headers, the body's
     * headings, paragraphs, lists and tables, frames, notes, footers (see
     * docs/structure.md) */
    SDWHOST_LAYOUT_HTML = 4,
    /* CommonMark with GFM tables and footnotes: the body's headings,
     * paragraphs, lists, tables and notes, every markup character escaped */
    SDWHOST_LAYOUT_MARKDOWN = 5
} sdwhost_layout;

/* Takes length bytes of a layout. Non-zero stops: nothing more is written
 * there, and the conversion ends with SDWHOST_ERROR_STOPPED. */
typedef int (*sdwhost_writer)(void *user, const char *bytes, size_t length);

/* One layout and where it goes. */
typedef struct sdwhost_output {
    sdwhost_layout layout;
    sdwhost_writer write;
    void *user;
} sdwhost_output;

/* What to render, and of which input. */
typedef struct sdwhost_rendering {
    /* sizeof(sdwhost_rendering) as the caller was compiled with it. */
    size_t size;
    /* The input's name as the JSON's "file" gives it ("-" for standard
     * input; NULL means "-"): bytes in the system's encoding; a name that is
     * not UTF-8 is shown with U+FFFD for each byte that is not, and given
     * besides as the base64 of its bytes under "fileBytes". */
    const char *file;
    /* 1: the input was met while searching a directory (see
     * sdwhost_outcome); 0: the user named it. */
    int from_directory;
    /* 1: the result's document also holds the texts the layouts were
     * written from (the body's paragraphs, the spans'); 0: they went to
     * the layouts alone. */
    int keep_texts;
    const sdwhost_output *outputs;
    size_t output_count;
    /* 1 (with keep_texts): the result also keeps the order in which the
     * conversion handed its texts over (a few bytes an event, no text), so
     * that sdwhost_result_render can write the text layout afterwards; 0:
     * not. A caller compiled before this field was added gives a size
     * without it, and it counts as 0. */
    int keep_events;
} sdwhost_rendering;

/* Converts the file at path and writes it in each of the rendering's
 * layouts as it converts; after the conversion each layout writes its end,
 * or its failure object when the document failed or is unreadable (nothing
 * for one passed over). Returns the conversion's status, and stores a result
 * as sdwhost_convert_path does (its document is NULL when keep_texts is 0
 * and the layouts took the body). */
SDWHOST_API sdwhost_status sdwhost_render_path(const char *path, const sdwhost_options *options,
                                               const sdwhost_rendering *rendering,
                                               sdwhost_result **result);

/* The same for the regular file open at fd, which stays the caller's (it is
 * neither closed nor moved). name is the path it was opened by: its
 * messages name it, and a file named .sdw or .vor counts as a Writer file.
 * What the caller learnt of the open file (its size, its digest) is then of
 * the file converted, whatever is renamed onto the path meanwhile. */
SDWHOST_API sdwhost_status sdwhost_render_file(int fd, const char *name,
                                               const sdwhost_options *options,
                                               const sdwhost_rendering *rendering,
                                               sdwhost_result **result);

/* The same for size bytes in memory (copied). */
SDWHOST_API sdwhost_status sdwhost_render_memory(const void *bytes, size_t size,
                                                 const sdwhost_options *options,
                                                 const sdwhost_rendering *rendering,
                                                 sdwhost_result **result);

/* Writes the text layout (SDWHOST_LAYOUT_TEXT, the only layout it takes)
 * of a document rendered with keep_events and keep_texts, from its result
 * alone: the same bytes, through write as a rendering's output, that the
 * layout gives when it is rendered while the document converts (nothing
 * for one that failed). Needs no second conversion, so a caller can render
 * the text only for the documents whose text it wants. Returns SDWHOST_OK,
 * SDWHOST_ERROR_STOPPED when write answered non-zero, or
 * SDWHOST_ERROR_INVALID_ARGUMENT for another layout or a result that kept
 * no events. The result is only read: threads may render one at once. */
SDWHOST_API sdwhost_status sdwhost_result_render(const sdwhost_result *result,
                                                 sdwhost_layout layout, sdwhost_writer write,
                                                 void *user);

/* Writes the failure object of an input that gave no conversion (its
 * worker died, it could not be found) in each layout that writes one (the
 * JSON layouts): the outcome, the reason (NULL: "") and the warnings. */
SDWHOST_API sdwhost_status sdwhost_render_failure(const sdwhost_rendering *rendering,
                                                  const sdwhost_options *options,
                                                  sdwhost_outcome outcome, const char *reason,
                                                  const char *const *warnings,
                                                  size_t warning_count);

/* An input's line of a manifest: what was found and what became of it. */
typedef struct sdwhost_manifest_entry {
    /* sizeof(sdwhost_manifest_entry) as the caller was compiled with it. */
    size_t size;
    /* The input as the user named it or the search found it (bytes in the
     * system's encoding; not UTF-8: as the rendering's file). */
    const char *path;
    int has_file_size;  /* 0: "size" is null */
    uint64_t file_size; /* bytes */
    int has_modified;   /* 0: "mtime" is null */
    int64_t modified;   /* seconds since the Unix epoch */
    const char *sha256; /* hex; NULL or "": null */
    sdwhost_outcome outcome;
    const char *reason;          /* NULL or "": null */
    const char *const *warnings; /* warning_count texts */
    size_t warning_count;
    const char *output; /* the file its output went to; NULL or "": null */
    /* The picture files written of it (sdwhost_options_set_pictures), as
     * paths; the line's "pictures" lists them, and has none when there are
     * none. A caller compiled before these members gives a size without
     * them, and its lines list no pictures. */
    const char *const *pictures;
    size_t picture_count;
} sdwhost_manifest_entry;

/* Writes the entry's manifest line, with its newline, in one call of write:
 *   {"path":...,"size":N|null,"mtime":"YYYY-MM-DDTHH:MM:SSZ"|null,
 *    "sha256":hex|null,"status":...,"reason":text|null,"warnings":[...],
 *    "output":path|null[,"pictures":[path,...]]}
 * with "pathBytes" and "outputBytes" besides for names that are not UTF-8.
 * Returns SDWHOST_ERROR_STOPPED when write answers non-zero. */
SDWHOST_API sdwhost_status sdwhost_write_manifest_line(const sdwhost_manifest_entry *entry,
                                                       sdwhost_writer write, void *user);

/* ---------------------------------------------------------------------------
 * Batches
 *
 * A batch converts many inputs and hands each input's result over in input
 * order: its output in the batch's layout, what became of it, and its
 * manifest line. The inputs are paths (a directory is searched: its entries
 * sorted by name, folders recursively; every name met is an input, those
 * that are not files to convert with the reason) and lists of paths, read
 * as their entries are converted (a list still being written is waited for).
 * Inputs are found as they are converted, so the first result comes before
 * the search ends, and memory does not grow with the number of inputs.
 *
 * With one job (the default) each document is converted in the calling
 * process and its output goes to the callbacks as it converts. With more
 * (or with sdwhost_batch_set_isolated), the library starts worker processes with fork() (no exec) when the run
 * begins and before any document is opened; a worker runs the library's own
 * conversion alone (never a callback, nor any code of the program's, such as
 * an interpreter), holds only its socket to the parent, and ends with
 * _exit(). A worker that crashes, exceeds the memory limit or takes longer
 * than the timeout on a document is ended and replaced: that document fails
 * with the cause ("worker killed by signal 11", "timed out after 60 s") and
 * the others are converted as if nothing had happened; one that holds
 * documents but begins none for the timeout (stopped, frozen) is ended too,
 * and those documents go to other workers. Workers keep the signals the
 * calling process ignores ignored, and are killed if the thread that started
 * them ends. The calling process must not reap children it did not start
 * meanwhile (a SIGCHLD handler calling waitpid(-1)); callbacks run on the
 * thread that called sdwhost_batch_run.
 *
 *     sdwhost_batch *batch = sdwhost_batch_new();
 *     sdwhost_batch_add_input(batch, "archive/");
 *     sdwhost_batch_set_layout(batch, SDWHOST_LAYOUT_JSONL);
 *     sdwhost_batch_set_jobs(batch, 8);
 *     sdwhost_batch_callbacks callbacks;
 *     memset(&callbacks, 0, sizeof callbacks);
 *     callbacks.size = sizeof callbacks;
 *     callbacks.write = my_write;    (the JSONL lines, in input order)
 *     callbacks.result = my_result;  (each input's outcome)
 *     sdwhost_batch_run(batch, &callbacks, my_data);
 *     sdwhost_batch_free(batch);
 */

typedef struct sdwhost_batch sdwhost_batch;

/* A new batch: no inputs, one job, a timeout of 60 s, no memory limit, the
 * text layout, the default options, no manifest lines. NULL when there is
 * no memory. */
SDWHOST_API sdwhost_batch *sdwhost_batch_new(void);
/* Frees a batch; NULL is allowed. */
SDWHOST_API void sdwhost_batch_free(sdwhost_batch *batch);

/* Adds an input: a file, a directory to search, or "-" for standard input
 * (read as a stream, once). Inputs are converted in the order added. */
SDWHOST_API sdwhost_status sdwhost_batch_add_input(sdwhost_batch *batch, const char *path);
/* Adds an input the caller found itself (its own search, a list it holds):
 * the file at path, converted as it is (not searched, and its size and
 * digest taken from the open file as for any input), named name (NULL: the
 * path) in the outputs, the messages and the manifest; from_directory 1
 * when it was met in a directory (see sdwhost_outcome). */
SDWHOST_API sdwhost_status sdwhost_batch_add_found(sdwhost_batch *batch, const char *path,
                                                   const char *name, int from_directory);
/* Reads more inputs from the list at path ("-": standard input) after those
 * added: one path a line (separator '\n') or NUL-separated ('\0'); empty
 * entries are skipped. At most one list. SDWHOST_ERROR_READ when it cannot
 * be opened. */
SDWHOST_API sdwhost_status sdwhost_batch_add_list(sdwhost_batch *batch, const char *path,
                                                  char separator);
/* The file or directory at path (the run's own output folder, its manifest)
 * is never searched nor converted: where a search meets it, it is passed
 * over with reason. Nothing happens when path does not exist. */
SDWHOST_API sdwhost_status sdwhost_batch_exclude(sdwhost_batch *batch, const char *path,
                                                 const char *reason);
/* The conversion options (not copied: the record must stay unchanged until
 * the run ends; NULL: the defaults). */
SDWHOST_API sdwhost_status sdwhost_batch_set_options(sdwhost_batch *batch,
                                                     const sdwhost_options *options);
/* The layout each input's output is written in. What a failed document
 * wrote (the text read so far, the JSON's failure object) is kept where the
 * outputs go to the one stream, and abandoned where it goes to a file of its
 * own (place), which would then stand for a complete document; a trace is
 * kept either way (it records the calls up to the failure). */
SDWHOST_API sdwhost_status sdwhost_batch_set_layout(sdwhost_batch *batch, sdwhost_layout layout);
/* Worker processes, 1 to 1024 (1: in the calling process). Fewer run when
 * the limits of open files or processes allow no more; notice says so. */
SDWHOST_API sdwhost_status sdwhost_batch_set_jobs(sdwhost_batch *batch, unsigned jobs);
/* 1: convert in a worker process even with one job, so that a document
 * that crashes or hangs fails alone under the timeout and memory limit,
 * and nothing of a conversion stays in the calling process; 0 (default). */
SDWHOST_API sdwhost_status sdwhost_batch_set_isolated(sdwhost_batch *batch, int on);
/* The longest a worker may take on one document, and to begin the next it
 * holds, in seconds (1 or more; default 60). Workers only. */
SDWHOST_API sdwhost_status sdwhost_batch_set_timeout(sdwhost_batch *batch, unsigned seconds);
/* The address space of each worker, in MiB (0: no limit); a stream input
 * longer than this (or than the largest compound file, 2 GiB) fails
 * without being read whole. */
SDWHOST_API sdwhost_status sdwhost_batch_set_max_memory(sdwhost_batch *batch, uint64_t mib);
/* 1: each result carries its manifest line, and each input's SHA-256 is
 * taken from the same open file that is converted; 0 (default): neither. */
SDWHOST_API sdwhost_status sdwhost_batch_set_manifest(sdwhost_batch *batch, int on);
/* 1: search every input before the first is converted, and tell their
 * number to counted (for a progress bar); 0 (default). A list is never
 * read ahead. */
SDWHOST_API sdwhost_status sdwhost_batch_set_count_first(sdwhost_batch *batch, int on);

/* An input as it was found. */
typedef struct sdwhost_batch_input {
    size_t size;             /* sizeof(sdwhost_batch_input) */
    size_t index;            /* its place in input order, from 0 */
    const char *path;        /* as named or found; "-" for standard input */
    int standard_input;      /* 1 for "-" */
    int from_directory;      /* 1: met while searching a directory */
    const char *folder;      /* where below its directory argument ("" at the top) */
    int not_converted;       /* 1: it is no file to convert (a FIFO, a dangling link...) */
} sdwhost_batch_input;

/* Where an input's output goes, filled in by the place callback. */
typedef struct sdwhost_batch_place {
    size_t size;             /* sizeof(sdwhost_batch_place) */
    /* The file the output goes to, as the manifest names it; NULL or "":
     * a stream shared by all inputs. Copied when place returns. */
    const char *output;
    /* 1: the output exists already: the input is passed over ("its output
     * exists") and not converted. */
    int output_exists;
} sdwhost_batch_place;

/* What became of an input. Texts are valid during the call only. */
typedef struct sdwhost_batch_result {
    size_t size;             /* sizeof(sdwhost_batch_result) */
    const sdwhost_batch_input *input;
    sdwhost_outcome outcome;
    const char *reason;      /* why it failed, was passed over or read in part; "" */
    const char *const *warnings;
    size_t warning_count;
    const char *output;      /* the file its output went to; "" for none or the stream */
    uint64_t characters;     /* text characters converted */
    int has_file_size;       /* 0: the input's size is not known */
    uint64_t file_size;
    int has_modified;        /* 0: its modification time is not known */
    int64_t modified;        /* seconds since the Unix epoch */
    const char *sha256;      /* hex, with manifest lines on; else "" */
    /* Its manifest line, with its newline (see sdwhost_write_manifest_line);
     * "" with manifest lines off. */
    const char *manifest_line;
    size_t manifest_line_length;
    /* The picture files written of it (sdwhost_options_set_pictures), as
     * paths. */
    const char *const *pictures;
    size_t picture_count;
} sdwhost_batch_result;

/* A piece of an input's output, for write_outputs. */
typedef struct sdwhost_batch_piece {
    size_t index;      /* the input it belongs to */
    const char *bytes;
    size_t length;
} sdwhost_batch_piece;

/* The caller's side of a run. Every member may be NULL. Callbacks returning
 * a text return NULL for success, or why they failed (valid until the next
 * callback); a failed open, write or close fails that input with the text
 * as its reason. */
typedef struct sdwhost_batch_callbacks {
    size_t size; /* sizeof(sdwhost_batch_callbacks) as the caller was compiled with it */
    /* An input was found (in input order, before it is converted): fill in
     * where its output goes. NULL: every output goes to the one stream. */
    void (*place)(void *user, const sdwhost_batch_input *input, sdwhost_batch_place *place);
    /* Input index's output begins: open its destination. */
    const char *(*open)(void *user, size_t index);
    /* The next bytes of input index's output. */
    const char *(*write)(void *user, size_t index, const char *bytes, size_t length);
    /* Input index's output is complete. */
    const char *(*close)(void *user, size_t index);
    /* Input index's output is given up (a failed document to a file): drop
     * what was written. */
    void (*abandon)(void *user, size_t index);
    /* Input's result, after its output, in input order. */
    void (*result)(void *user, const sdwhost_batch_result *result);
    /* Something the user should know about the run, in words, once each
     * ("running 4 workers, not 8: ..."). */
    void (*notice)(void *user, const char *message);
    /* The number of inputs, with count_first, before the first result. */
    void (*counted)(void *user, size_t inputs);
    /* Optional, for runs with workers: the whole outputs of several inputs
     * in a row that go to the one stream (place gave them no file), as
     * pieces in input order (an input's output in one or two pieces, none
     * when it is empty), to be written at once; for these inputs open, write
     * and close are not called. Return NULL when all was written, else why
     * not and set *written to the bytes written before the failure: the
     * input whose byte failed fails with the text, those before it were
     * written, and those after it are written one by one through open,
     * write and close. Each input's result follows, as always, after its
     * output. */
    const char *(*write_outputs)(void *user, const sdwhost_batch_piece *pieces, size_t count,
                                 size_t *written);
} sdwhost_batch_callbacks;

/* Worker processes kept from one batch to the next. A program that runs many
 * batches in turn (a task server converting one batch per task) otherwise
 * starts its workers anew for each: a fork of the whole calling process and
 * the copy-on-write faults that follow, some tens of milliseconds each time.
 * A batch given kept workers (sdwhost_batch_set_workers) that runs in
 * workers (more than one job, or isolated) uses those an earlier batch
 * given them started, when its conversion settings (layout, options as
 * they were when the workers were started, manifest, jobs, timeout, memory
 * limit) are the same, else it ends them and starts new ones; when the run
 * ends they stay, waiting, until sdwhost_workers_free ends them. Everything
 * else is as for a batch's own workers: the watchdog, and a worker that
 * crashes, exceeds the memory limit or hangs is ended and replaced, its
 * document failing alone. The workers are killed if the thread that started
 * them ends (the next run starts new ones), so start and free them on one
 * thread that lives as long; one batch uses them at a time (a batch run
 * meanwhile starts workers of its own). A process forked from the one that
 * started them leaves them alone. */
typedef struct sdwhost_workers sdwhost_workers;

/* No workers yet (they start with the first batch run in them); NULL when
 * there is no memory. */
SDWHOST_API sdwhost_workers *sdwhost_workers_new(void);
/* Ends the workers (killed: none holds a job between runs) and frees them;
 * NULL is allowed. No batch may be running in them. */
SDWHOST_API void sdwhost_workers_free(sdwhost_workers *workers);
/* The batch runs in workers (NULL: workers of its own, the default), which
 * must outlive its run. */
SDWHOST_API sdwhost_status sdwhost_batch_set_workers(sdwhost_batch *batch,
                                                     sdwhost_workers *workers);

/* Converts the batch's inputs, calling back as each input's turn comes;
 * returns when every input has had its result: SDWHOST_OK, or
 * SDWHOST_ERROR_READ when the list could not be read to its end
 * (sdwhost_batch_list_error says why; its entries before were converted),
 * SDWHOST_ERROR_OUT_OF_MEMORY, SDWHOST_ERROR_FAILED (a worker could not be
 * started and the calling process cannot convert). A batch runs once. */
SDWHOST_API sdwhost_status sdwhost_batch_run(sdwhost_batch *batch,
                                             const sdwhost_batch_callbacks *callbacks, void *user);
/* Asks a run to hand out no more inputs: those under way are finished and
 * their results handed over, then sdwhost_batch_run returns. Safe from any
 * thread (the one place a batch may be touched during its run). */
SDWHOST_API void sdwhost_batch_stop(sdwhost_batch *batch);
/* Why the list could not be read to its end ("cannot read the list NAME:
 * CAUSE"), or NULL. */
SDWHOST_API const char *sdwhost_batch_list_error(const sdwhost_batch *batch);

/* ---------------------------------------------------------------------------
 * The input walk
 *
 * The walk a batch makes of its inputs, for a caller to drive one input at a
 * time (to hand out its own work as the inputs are found, to list an archive,
 * to plan a run). The inputs come in the order a batch converts them: the
 * paths as added ("-" is standard input), a directory searched in name order
 * (bytes), depth first, holding one listing per open level; then the entries
 * of the list. Every name met is an input: a file (or a symbolic link to one)
 * to convert; a directory that cannot be searched, unreadable; a dangling
 * symbolic link, unreadable; a FIFO, a socket, a device, a symbolic link to a
 * directory (never followed, so no loop traps the walk), an excluded path,
 * passed over; each not converted with its reason, the batch's own. A path
 * added is taken as it is (a FIFO named is a file to convert); a list's
 * entries are taken as a directory's files are (from_directory). Nothing is
 * opened but directories and the list.
 *
 *     sdwhost_walk *walk = sdwhost_walk_new();
 *     sdwhost_walk_add_input(walk, "archive/");
 *     sdwhost_walk_entry entry;
 *     entry.size = sizeof entry;
 *     while (sdwhost_walk_next(walk, &entry) == SDWHOST_OK && entry.found)
 *         printf("%s %s\n", entry.name, entry.not_converted ? entry.reason : "");
 *     sdwhost_walk_free(walk);
 */

typedef struct sdwhost_walk sdwhost_walk;

/* A new walk of no inputs; NULL when there is no memory. */
SDWHOST_API sdwhost_walk *sdwhost_walk_new(void);
/* Frees a walk (part-way or not); NULL is allowed. */
SDWHOST_API void sdwhost_walk_free(sdwhost_walk *walk);
/* Adds an input, as sdwhost_batch_add_input: a file, a directory to search,
 * or "-". Only before the first sdwhost_walk_next. */
SDWHOST_API sdwhost_status sdwhost_walk_add_input(sdwhost_walk *walk, const char *path);
/* Reads more inputs from the list at path after those added, as
 * sdwhost_batch_add_list (one path a line, '\n', or NUL-separated, '\0';
 * "-": standard input). At most one list; SDWHOST_ERROR_READ when it cannot
 * be opened. */
SDWHOST_API sdwhost_status sdwhost_walk_add_list(sdwhost_walk *walk, const char *path,
                                                 char separator);
/* The file or directory at path is never searched nor taken: where the walk
 * meets it, it is passed over with reason (as sdwhost_batch_exclude). */
SDWHOST_API sdwhost_status sdwhost_walk_exclude(sdwhost_walk *walk, const char *path,
                                                const char *reason);

/* One input the walk found. Texts are valid until the next call on the walk. */
typedef struct sdwhost_walk_entry {
    size_t size;             /* sizeof(sdwhost_walk_entry), set by the caller */
    int found;               /* 1: an input; 0: the walk has ended */
    size_t index;            /* its place in input order, from 0 */
    const char *name;        /* as named or found: the name a batch gives it */
    const char *path;        /* the path to open; "" for standard input */
    int standard_input;      /* 1 for "-" */
    int from_directory;      /* 1: met while searching a directory, or listed */
    const char *folder;      /* where below its directory argument ("" at the top) */
    /* 1: no file to convert: status (SDWHOST_OUTCOME_UNREADABLE or
     * SDWHOST_OUTCOME_PASSED_OVER) and reason say why, as a batch's result. */
    int not_converted;
    sdwhost_outcome status;  /* SDWHOST_OUTCOME_CONVERTED for a file to convert */
    const char *reason;      /* "" for a file to convert */
    int unsearchable;        /* 1: a directory that could not be searched */
    /* What the walk saw of a file to convert (stat(2), following a link):
     * 0 where it could not look (the conversion says why) and for the
     * others. */
    int has_file_size;
    uint64_t file_size;
    int has_modified;
    int64_t modified;              /* seconds since the Unix epoch */
    uint32_t modified_nanoseconds; /* and nanoseconds, 0 to 999999999 */
} sdwhost_walk_entry;

/* The next input into entry (entry->found 0 after the last); waits for the
 * list's writer to send its next entry. SDWHOST_OK, or SDWHOST_ERROR_READ
 * once, at the end, when the list could not be read to its end
 * (sdwhost_walk_list_error says why; its entries before were found),
 * SDWHOST_ERROR_OUT_OF_MEMORY, SDWHOST_ERROR_INVALID_ARGUMENT (entry NULL or
 * its size too small). */
SDWHOST_API sdwhost_status sdwhost_walk_next(sdwhost_walk *walk, sdwhost_walk_entry *entry);
/* Why the list could not be read to its end ("cannot read the list NAME:
 * CAUSE"), or NULL. */
SDWHOST_API const char *sdwhost_walk_list_error(const sdwhost_walk *walk);

#ifdef __cplusplus
}
#endif

#endif /* SDWHOST_H */
