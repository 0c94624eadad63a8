// SPDX-License-Identifier: MIT
// What the host makes of one document's output routine calls.
#ifndef SDWHOST_DOCUMENT_MODEL_H
#define SDWHOST_DOCUMENT_MODEL_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/paragraph_kind.h"
#include "host/table_model.h"

namespace sdwhost {

// A document property as delivered: its tag id, its name and its value text.
struct Property {
    uint32_t id;
    std::string name;
    std::string value;
};

// One entry of the version history; any part may be missing. The author
// and the full date-time come with extended delivery only.
struct Version {
    std::optional<std::string> text;
    std::optional<std::string> comment;
    std::optional<std::string> date;
    std::optional<std::string> author;
    std::optional<std::string> dateTime;  // ISO 8601
};

// A user-defined field of the document information: its name and value.
struct UserField {
    std::string name;
    std::string value;
};

// A stamp as precisely as the document gives it: the local date-time with
// the hundredths of its second, and, where "\005SummaryInformation" holds
// the same instant in UTC, the offset of that local time from UTC and the
// UTC instant.
struct PreciseStamp {
    std::string local;                     // YYYY-MM-DDTHH:MM:SS.hh
    std::optional<int32_t> offsetMinutes;  // local = UTC + offset
    std::optional<std::string> utc;        // YYYY-MM-DDTHH:MM:SS.hhZ
    std::string zoned;                     // local, with "+01:00" or "-04:00" when known

    // Sets the offset and makes zoned local with it.
    void SetOffset(int32_t minutes);
};

// An item of "\005SummaryInformation" that "SfxDocumentInfo" has no
// counterpart for, under libgsf's name (meta:generator, gsf:security, ...)
// and as text.
struct SummaryItem {
    std::string name;
    std::string value;
};

// A picture the storage keeps in its "EmbeddedPictures" storage: the
// stream's name and size, its container ("GRF5", the newer form, or
// "graphic", the older one that begins with the u32 1; "unknown" for
// anything else) and, where the container wraps an image of a common
// format that runs to the stream's end, that format ("PNG", "JPEG", "GIF",
// "BMP", "WMF" or "SVM", StarView's own metafile) and where it begins.
struct Picture {
    std::string name;
    uint64_t size = 0;
    std::string container;
    std::optional<std::string> format;
    uint64_t imageOffset = 0;         // with a format: where the image begins
    std::optional<std::string> file;  // the file it was written to, in the pictures directory
};

// What extended delivery adds to the document information; each part may
// be missing. Stamps are ISO 8601 date-times (or dates), the editing time
// an ISO 8601 duration.
struct Metadata {
    std::optional<std::string> creationDate;
    std::optional<std::string> changeDate;
    std::optional<std::string> printDate;
    std::optional<std::string> printedBy;
    std::optional<std::string> editingDuration;
    std::optional<std::string> templateName;
    std::optional<std::string> templateFile;
    std::optional<std::string> templateDate;
    std::vector<UserField> userFields;  // in stream order
    // The three stamps with their hundredths and, from the summary
    // information, their offsets and UTC instants.
    std::optional<PreciseStamp> creationPrecise;
    std::optional<PreciseStamp> changePrecise;
    std::optional<PreciseStamp> printPrecise;
    std::vector<SummaryItem> summaryItems;  // in libgsf's order of names
};

// The body's statistics record, as the value texts the filter delivered.
struct Statistics {
    std::optional<std::string> pages;
    std::optional<std::string> words;
    std::optional<std::string> characters;
};

// Where a call arrived: while the section was read (page styles) or the body.
enum class DocumentPart { PageStyles, Body };

struct OwnerObject {
    uint32_t id;
    uint32_t kind;  // 14 (a header), 22 (a footer), 40 (a text frame) or 50 (a comment)
    std::array<int32_t, 21> info;
};

// Where a body span stands: the body paragraph (its index among the body's
// paragraphs) and the characters of it before the span.
struct Anchor {
    uint64_t paragraph;
    uint64_t offset;
};

// What the filter says of a comment besides its text; each part may be
// missing.
struct CommentInfo {
    std::optional<std::string> author;
    std::optional<std::string> date;  // YYYY-MM-DD
};

// An embedded text span and the paragraphs delivered while it was open.
struct Span {
    uint32_t tagId;
    DocumentPart part;
    std::optional<OwnerObject> owner;
    std::optional<uint32_t> referenceKind;  // 1 or 2
    bool closedByHost = false;              // still open at the end of the body
    std::vector<std::string> paragraphs;
    // With extended delivery, a body text frame's: each paragraph's kind
    // (as many as paragraphs); empty for other spans.
    std::vector<ParagraphKind> kinds;
    std::optional<Anchor> anchor;        // body spans only
    std::optional<CommentInfo> comment;  // a comment's span (object kind 50)
};

struct DocumentModel {
    std::vector<Property> properties;  // everything else, in delivery order
    Metadata metadata;                 // extended delivery's additions
    std::vector<Version> versions;
    Statistics statistics;
    std::vector<std::string> paragraphs;           // the body, every paragraph
    std::vector<std::string> pageStyleParagraphs;  // page-style text outside spans
    std::vector<Span> spans;                       // in the order they opened
    std::vector<Table> tables;                     // extended delivery: in the order they opened
    std::vector<Section> sections;                 // extended delivery: in the order they opened
    uint64_t bodyParagraphCount = 0;               // body paragraphs, kept or handed to a listener
    std::vector<std::string> styleNames;           // extended delivery: the body's name pool
    // Extended delivery: the list items' labels, each once; ParagraphKind's
    // listLabel n is listLabels[n - 1].
    std::vector<std::string> listLabels;
    // The label of a list item of kind; empty when it has none.
    const std::string &ListLabelOf(uint32_t label) const {
        static const std::string kNone;
        return label == 0 || label > listLabels.size() ? kNone : listLabels[label - 1];
    }
    ParagraphKinds paragraphKinds;  // extended delivery: of the body's paragraphs
    std::vector<Picture> pictures;  // extended delivery: "EmbeddedPictures"
    uint64_t characters = 0;        // text characters of body and page styles
    uint64_t bodyCharacters = 0;    // of them, the body's (its spans' text included)
    uint64_t unmappedBytes = 0;     // bytes the character set does not map
    uint64_t nonByteCodes = 0;      // character codes above 255
    uint32_t recordErrors = 0;      // OutError calls

    // The value of the first property with this id, if any.
    const std::string *Find(uint32_t id) const;
};

}  // namespace sdwhost

#endif
