// SPDX-License-Identifier: MIT
#include "render/json_metadata.h"

#include <optional>
#include <string>

#include "sdwfilter.h"

namespace sdwhost {

namespace {

// Turns a document model's metadata, counts, spans and storage details into JSON through the
// caller's JsonWriter, the only state the functions share. WriteMetadata, WriteStatistics and
// WriteAnchor each write one complete value, so the caller first writes its key or stands in an
// array. WriteStorageParts and WriteComment instead write keys with their values into an object
// the caller has open, and leave that object open. SpanType writes nothing and only picks a name.
constexpr uint32_t kHeaderObject = 14;
constexpr uint32_t kFooterObject = 22;
// Compared with a span's referenceKind, not with its owner's kind, so these small numbers cannot
// clash with the object kinds.
constexpr uint32_t kFootnoteReference = 1;
constexpr uint32_t kEndnoteReference = 2;

void Template(JsonWriter &json, const sdwhost::Metadata &metadata) {
    // Null stands only for all three missing. With just a templateName the object still has its
    // three keys, "file" and "date" being null.
    if (!metadata.templateName && !metadata.templateFile && !metadata.templateDate) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("name");
    json.StringOrNull(metadata.templateName);
    json.Key("file");
    json.StringOrNull(metadata.templateFile);
    json.Key("date");
    json.StringOrNull(metadata.templateDate);
    json.EndObject();
}

// Fields go out as an array of pairs, not as keys of an object, so their order and any repeated
// names survive; no fields give an empty array.
void UserDefined(JsonWriter &json, const sdwhost::Metadata &metadata) {
    json.BeginArray();
    for (const sdwhost::UserField &field : metadata.userFields) {
        json.BeginObject();
        json.Key("name").String(field.name);
        json.Key("value").String(field.value);
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

void WriteMetadata(JsonWriter &json, const sdwhost::DocumentModel &model) {
    const sdwhost::Metadata &metadata = model.metadata;
    json.BeginObject();
    json.Key("dc:title");
    // Each key must be followed by exactly one value, hence null rather than nothing: the writer
    // leaves out the separator after a key, so a skipped value would run this key into the next.
    json.StringOrNull(model.Find(VW_PROP_TITLE));
    json.Key("dc:subject");
    json.StringOrNull(model.Find(VW_PROP_SUBJECT));
    json.Key("dc:description");
    json.StringOrNull(model.Find(VW_PROP_COMMENT));
    json.Key("meta:keyword");
    json.StringOrNull(model.Find(VW_PROP_KEYWORDS));
    json.Key("meta:initial-creator");
    json.StringOrNull(model.Find(VW_PROP_CREATION_AUTHOR));
    json.Key("dc:creator");
    json.StringOrNull(model.Find(VW_PROP_CHANGE_AUTHOR));
    json.Key("meta:creation-date");
    json.StringOrNull(metadata.creationDate);
    json.Key("dc:date");
    json.StringOrNull(metadata.changeDate);
    json.Key("meta:print-date");
    json.StringOrNull(metadata.printDate);
    json.Key("meta:printed-by");
    json.StringOrNull(metadata.printedBy);
    json.Key("meta:editing-duration");
    json.StringOrNull(metadata.editingDuration);
    json.Key("meta:editing-cycles");
    // The whole text must parse: "12" becomes the number 12, while "12a" stays a string.
    json.CountText(model.Find(VW_PROP_REVISION));
    json.Key("meta:template");
    Template(json, metadata);
    json.Key("meta:user-defined");
    UserDefined(json, metadata);
    json.Key("meta:document-statistic");
    WriteStatistics(json, model.statistics);
    json.EndObject();
}

// Each count is judged alone: pages "3", words "n/a" and no characters give 3, "n/a" and null.
void WriteStatistics(JsonWriter &json, const sdwhost::Statistics &statistics) {
    json.BeginObject();
    json.Key("pages");
    json.CountText(statistics.pages);
    json.Key("words");
    json.CountText(statistics.words);
    json.Key("characters");
    json.CountText(statistics.characters);
    json.EndObject();
}

// Headers and footers are the objects of kinds 14 and 22 wherever they
// stand; references of kind 2 are flagged as endnotes.
const char *SpanType(const sdwhost::Span &span) {
    // The reference kind is tested before the owner, so a span with reference kind 1 is a footnote
    // even when its owner is a text frame.
    if (span.referenceKind == kFootnoteReference) return "footnote";
    if (span.referenceKind == kEndnoteReference) return "endnote";
    if (span.owner) {
        switch (span.owner->kind) {
            case kHeaderObject:
                return "header";
            case kFooterObject:
                return "footer";
            case VW_OBJECT_TEXT_FRAME:
                return "frame";
            case VW_OBJECT_COMMENT:
                return "comment";
            default:
                // An owner of another kind ends up as "embedded", just like a span without one.
                break;
        }
    }
    return "embedded";
}

namespace {

void WritePrecise(JsonWriter &json, const std::optional<sdwhost::PreciseStamp> &stamp) {
    if (!stamp) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("local").String(stamp->zoned);
    // A stamp that exists has its local text, but its UTC form may be missing and is then null.
    json.Key("utc").StringOrNull(stamp->utc);
    json.EndObject();
}

}  // namespace

void WriteStorageParts(JsonWriter &json, const sdwhost::DocumentModel &model) {
    json.Key("pictures").BeginArray();
    for (const sdwhost::Picture &picture : model.pictures) {
        json.BeginObject();
        json.Key("name").String(picture.name);
        json.Key("size").Number(static_cast<int64_t>(picture.size));
        json.Key("container").String(picture.container);
        json.Key("format").StringOrNull(picture.format);
        json.Key("offset").Number(static_cast<int64_t>(picture.imageOffset));
        json.EndObject();
    }
    json.EndArray();
    const sdwhost::Metadata &metadata = model.metadata;
    json.Key("stamps").BeginObject();
    json.Key("creation");
    WritePrecise(json, metadata.creationPrecise);
    json.Key("change");
    WritePrecise(json, metadata.changePrecise);
    json.Key("print");
    WritePrecise(json, metadata.printPrecise);
    json.EndObject();
    json.Key("summaryInformation").BeginObject();
    for (const sdwhost::SummaryItem &item : metadata.summaryItems)
        json.Key(item.name).String(item.value);
    json.EndObject();
}

void WriteComment(JsonWriter &json, const sdwhost::CommentInfo &comment) {
    // Writes its own key, so it must not be called right after another Key.
    json.Key("comment").BeginObject();
    json.Key("author").StringOrNull(comment.author);
    json.Key("date").StringOrNull(comment.date);
    json.EndObject();
}

void WriteAnchor(JsonWriter &json, const sdwhost::Span &span) {
    // Null is still a value, so a caller that has written the key can call this for a span without
    // an anchor.
    if (!span.anchor) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("paragraph").Number(static_cast<int64_t>(span.anchor->paragraph));
    json.Key("offset").Number(static_cast<int64_t>(span.anchor->offset));
    json.EndObject();
}

}  // namespace sdwhost
