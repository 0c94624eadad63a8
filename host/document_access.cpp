// SPDX-License-Identifier: MIT
// The accessors of the document model and its spans.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/result.h"

using sdwhost_lib::SpanOf;

namespace {

const char *Text(const std::string &text, size_t *length) {
    if (length) *length = text.size();
    return text.c_str();
}

const char *TextAt(const std::vector<std::string> &texts, size_t index, size_t *length) {
    if (index >= texts.size()) return nullptr;
    return Text(texts[index], length);
}

const char *Optional(const std::optional<std::string> &text) {
    return text ? text->c_str() : nullptr;
}

const sdwhost::Version *VersionAt(const sdwhost_document *document, size_t index) {
    if (!document || index >= document->model.versions.size()) return nullptr;
    return &document->model.versions[index];
}

const sdwhost::Property *PropertyAt(const sdwhost_document *document, size_t index) {
    if (!document || index >= document->model.properties.size()) return nullptr;
    return &document->model.properties[index];
}

const sdwhost::Picture *PictureAt(const sdwhost_document *document, size_t index) {
    if (!document || index >= document->model.pictures.size()) return nullptr;
    return &document->model.pictures[index];
}

}  // namespace

extern "C" {

size_t sdwhost_document_property_count(const sdwhost_document *document) {
    return document ? document->model.properties.size() : 0;
}

const char *sdwhost_document_property_name(const sdwhost_document *document, size_t index) {
    const sdwhost::Property *property = PropertyAt(document, index);
    return property ? property->name.c_str() : nullptr;
}

uint32_t sdwhost_document_property_id(const sdwhost_document *document, size_t index) {
    const sdwhost::Property *property = PropertyAt(document, index);
    return property ? property->id : 0;
}

const char *sdwhost_document_property_value(const sdwhost_document *document, size_t index,
                                            size_t *length) {
    const sdwhost::Property *property = PropertyAt(document, index);
    return property ? Text(property->value, length) : nullptr;
}

const char *sdwhost_document_find_property(const sdwhost_document *document, const char *name,
                                           size_t *length) {
    if (!document || !name) return nullptr;
    for (const sdwhost::Property &property : document->model.properties)
        if (property.name == name) return Text(property.value, length);
    return nullptr;
}

size_t sdwhost_document_version_count(const sdwhost_document *document) {
    return document ? document->model.versions.size() : 0;
}

const char *sdwhost_document_version_text(const sdwhost_document *document, size_t index) {
    const sdwhost::Version *version = VersionAt(document, index);
    return version ? Optional(version->text) : nullptr;
}

const char *sdwhost_document_version_comment(const sdwhost_document *document, size_t index) {
    const sdwhost::Version *version = VersionAt(document, index);
    return version ? Optional(version->comment) : nullptr;
}

const char *sdwhost_document_version_date(const sdwhost_document *document, size_t index) {
    const sdwhost::Version *version = VersionAt(document, index);
    return version ? Optional(version->date) : nullptr;
}

const char *sdwhost_document_pages(const sdwhost_document *document) {
    return document ? Optional(document->model.statistics.pages) : nullptr;
}

const char *sdwhost_document_words(const sdwhost_document *document) {
    return document ? Optional(document->model.statistics.words) : nullptr;
}

const char *sdwhost_document_characters(const sdwhost_document *document) {
    return document ? Optional(document->model.statistics.characters) : nullptr;
}

size_t sdwhost_document_paragraph_count(const sdwhost_document *document) {
    return document ? document->model.paragraphs.size() + document->bodyTexts.Count() : 0;
}

// The model's paragraphs, then those the rendering kept apart.
const char *sdwhost_document_paragraph(const sdwhost_document *document, size_t index,
                                       size_t *length) {
    if (!document) return nullptr;
    const size_t own = document->model.paragraphs.size();
    if (index < own) return TextAt(document->model.paragraphs, index, length);
    if (index - own >= document->bodyTexts.Count()) return nullptr;
    const std::string_view text = document->bodyTexts.At(index - own);
    if (length) *length = text.size();
    return text.data();
}

size_t sdwhost_document_page_style_paragraph_count(const sdwhost_document *document) {
    return document ? document->model.pageStyleParagraphs.size() : 0;
}

const char *sdwhost_document_page_style_paragraph(const sdwhost_document *document, size_t index,
                                                  size_t *length) {
    return document ? TextAt(document->model.pageStyleParagraphs, index, length) : nullptr;
}

size_t sdwhost_document_span_count(const sdwhost_document *document) {
    return document ? document->model.spans.size() : 0;
}

const sdwhost_span *sdwhost_document_span(const sdwhost_document *document, size_t index) {
    if (!document || index >= document->model.spans.size()) return nullptr;
    return reinterpret_cast<const sdwhost_span *>(&document->model.spans[index]);
}

uint64_t sdwhost_document_character_count(const sdwhost_document *document) {
    return document ? document->model.characters : 0;
}

uint64_t sdwhost_document_unmapped_byte_count(const sdwhost_document *document) {
    return document ? document->model.unmappedBytes : 0;
}

uint64_t sdwhost_document_wide_code_count(const sdwhost_document *document) {
    return document ? document->model.nonByteCodes : 0;
}

uint64_t sdwhost_document_record_error_count(const sdwhost_document *document) {
    return document ? document->model.recordErrors : 0;
}

const char *sdwhost_document_metadata(const sdwhost_document *document, const char *name) {
    if (!document || !name) return nullptr;
    for (const sdwhost_lib::MetadataItem &item :
         sdwhost_lib::MetadataItems(document->model.metadata))
        if (std::strcmp(item.name, name) == 0) return Optional(*item.value);
    return nullptr;
}

const char *sdwhost_document_stamp(const sdwhost_document *document, const char *name) {
    if (!document || !name) return nullptr;
    const sdwhost::Metadata &metadata = document->model.metadata;
    const std::pair<const char *, const std::optional<sdwhost::PreciseStamp> *> stamps[] = {
        {"creationStamp", &metadata.creationPrecise},
        {"changeStamp", &metadata.changePrecise},
        {"printStamp", &metadata.printPrecise},
    };
    const std::string wanted(name);
    for (const auto &[prefix, stamp] : stamps) {
        if (!*stamp) continue;
        if (wanted == std::string(prefix) + "Precise") return (*stamp)->zoned.c_str();
        if (wanted == std::string(prefix) + "Utc") return Optional((*stamp)->utc);
    }
    return nullptr;
}

size_t sdwhost_document_picture_count(const sdwhost_document *document) {
    return document ? document->model.pictures.size() : 0;
}

const char *sdwhost_document_picture_name(const sdwhost_document *document, size_t index) {
    const sdwhost::Picture *picture = PictureAt(document, index);
    return picture ? picture->name.c_str() : nullptr;
}

uint64_t sdwhost_document_picture_size(const sdwhost_document *document, size_t index) {
    const sdwhost::Picture *picture = PictureAt(document, index);
    return picture ? picture->size : 0;
}

const char *sdwhost_document_picture_container(const sdwhost_document *document, size_t index) {
    const sdwhost::Picture *picture = PictureAt(document, index);
    return picture ? picture->container.c_str() : nullptr;
}

const char *sdwhost_document_picture_format(const sdwhost_document *document, size_t index) {
    const sdwhost::Picture *picture = PictureAt(document, index);
    return picture ? Optional(picture->format) : nullptr;
}

uint64_t sdwhost_document_picture_image_offset(const sdwhost_document *document, size_t index) {
    const sdwhost::Picture *picture = PictureAt(document, index);
    return picture ? picture->imageOffset : 0;
}

const char *sdwhost_document_picture_file(const sdwhost_document *document, size_t index) {
    const sdwhost::Picture *picture = PictureAt(document, index);
    return picture ? Optional(picture->file) : nullptr;
}

size_t sdwhost_document_summary_item_count(const sdwhost_document *document) {
    return document ? document->model.metadata.summaryItems.size() : 0;
}

const char *sdwhost_document_summary_item_name(const sdwhost_document *document, size_t index) {
    if (!document || index >= document->model.metadata.summaryItems.size()) return nullptr;
    return document->model.metadata.summaryItems[index].name.c_str();
}

const char *sdwhost_document_summary_item_value(const sdwhost_document *document, size_t index) {
    if (!document || index >= document->model.metadata.summaryItems.size()) return nullptr;
    return document->model.metadata.summaryItems[index].value.c_str();
}

size_t sdwhost_document_user_field_count(const sdwhost_document *document) {
    return document ? document->model.metadata.userFields.size() : 0;
}

const char *sdwhost_document_user_field_name(const sdwhost_document *document, size_t index) {
    if (!document || index >= document->model.metadata.userFields.size()) return nullptr;
    return document->model.metadata.userFields[index].name.c_str();
}

const char *sdwhost_document_user_field_value(const sdwhost_document *document, size_t index,
                                              size_t *length) {
    if (!document || index >= document->model.metadata.userFields.size()) return nullptr;
    return Text(document->model.metadata.userFields[index].value, length);
}

const char *sdwhost_document_version_author(const sdwhost_document *document, size_t index) {
    const sdwhost::Version *version = VersionAt(document, index);
    return version ? Optional(version->author) : nullptr;
}

const char *sdwhost_document_version_date_time(const sdwhost_document *document, size_t index) {
    const sdwhost::Version *version = VersionAt(document, index);
    return version ? Optional(version->dateTime) : nullptr;
}

int sdwhost_span_anchor(const sdwhost_span *span, uint64_t *paragraph, uint64_t *offset) {
    if (!span || !SpanOf(span).anchor) return 0;
    if (paragraph) *paragraph = SpanOf(span).anchor->paragraph;
    if (offset) *offset = SpanOf(span).anchor->offset;
    return 1;
}

const char *sdwhost_span_comment_author(const sdwhost_span *span) {
    return span && SpanOf(span).comment ? Optional(SpanOf(span).comment->author) : nullptr;
}

const char *sdwhost_span_comment_date(const sdwhost_span *span) {
    return span && SpanOf(span).comment ? Optional(SpanOf(span).comment->date) : nullptr;
}

uint32_t sdwhost_span_tag_id(const sdwhost_span *span) { return span ? SpanOf(span).tagId : 0; }

sdwhost_part sdwhost_span_part(const sdwhost_span *span) {
    return span && SpanOf(span).part == sdwhost::DocumentPart::Body ? SDWHOST_PART_BODY
                                                                    : SDWHOST_PART_PAGE_STYLES;
}

int sdwhost_span_has_object(const sdwhost_span *span) { return span && SpanOf(span).owner ? 1 : 0; }

uint32_t sdwhost_span_object_id(const sdwhost_span *span) {
    return span && SpanOf(span).owner ? SpanOf(span).owner->id : 0;
}

uint32_t sdwhost_span_object_kind(const sdwhost_span *span) {
    return span && SpanOf(span).owner ? SpanOf(span).owner->kind : 0;
}

int32_t sdwhost_span_object_field(const sdwhost_span *span, size_t index) {
    if (!span || !SpanOf(span).owner || index >= SpanOf(span).owner->info.size()) return 0;
    return SpanOf(span).owner->info[index];
}

uint32_t sdwhost_span_reference_kind(const sdwhost_span *span) {
    return span ? SpanOf(span).referenceKind.value_or(0) : 0;
}

int sdwhost_span_closed_by_host(const sdwhost_span *span) {
    return span && SpanOf(span).closedByHost ? 1 : 0;
}

size_t sdwhost_span_paragraph_count(const sdwhost_span *span) {
    return span ? SpanOf(span).paragraphs.size() : 0;
}

const char *sdwhost_span_paragraph(const sdwhost_span *span, size_t index, size_t *length) {
    return span ? TextAt(SpanOf(span).paragraphs, index, length) : nullptr;
}

}  // extern "C"
