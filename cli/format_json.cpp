/*
 * Builds the JSON text of one converted document in memory and returns it as a string. RenderJson
 * opens the outer object, writes each key and then calls the helper that writes that key's value.
 * The helpers share one JsonWriter, so the order of calls is the order of the output, and a key
 * must be followed by exactly one value. Optional values that are absent are written as null,
 * which keeps their keys present.
 */
#include <charconv>
#include <optional>

#include "cli/formats.h"
#include "cli/json_writer.h"
#include "sdwfilter.h"

namespace sdwcat {

namespace {

void OptionalString(JsonWriter &json, const std::optional<std::string> &value) {
    // Only an absent value becomes null; a present but empty string is still written as a string.
    if (value) json.String(*value);
    else json.Null();
}

// Counts arrive as decimal text; they are numbers unless they do not parse.
void Count(JsonWriter &json, const std::optional<std::string> &value) {
    if (!value) {
        json.Null();
        return;
    }
    int64_t number = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    // The whole text must be consumed: "120" gives the number 120, while "120 p", an empty string
    // or a value beyond 64 bits fails one of the two tests and is kept as a string.
    if (error == std::errc() && end == value->data() + value->size()) json.Number(number);
    else json.String(*value);
}

void Strings(JsonWriter &json, const std::vector<std::string> &values) {
    json.BeginArray();
    for (const std::string &value : values) json.String(value);
    json.EndArray();
}

void Properties(JsonWriter &json, const sdwhost::DocumentModel &model) {
    json.BeginObject();
    // User fields are held back because they share one array, while other properties go straight
    // out under their own names. Properties a, user field x, b, user field y come out as a, b,
    // then userFields with x and y.
    std::vector<std::string> userFields;
    for (const sdwhost::Property &property : model.properties) {
        if (property.id == VW_PROP_USER_FIELD) userFields.push_back(property.value);
        else json.Key(property.name).String(property.value);
    }
    json.Key("userFields");
    Strings(json, userFields);
    json.EndObject();
}

void Versions(JsonWriter &json, const sdwhost::DocumentModel &model) {
    json.BeginArray();
    for (const sdwhost::Version &version : model.versions) {
        json.BeginObject();
        json.Key("text"); OptionalString(json, version.text);
        json.Key("comment"); OptionalString(json, version.comment);
        json.Key("date"); OptionalString(json, version.date);
        json.EndObject();
    }
    json.EndArray();
}

void Statistics(JsonWriter &json, const sdwhost::Statistics &statistics) {
    json.BeginObject();
    json.Key("pages"); Count(json, statistics.pages);
    json.Key("words"); Count(json, statistics.words);
    json.Key("characters"); Count(json, statistics.characters);
    json.EndObject();
}

void Owner(JsonWriter &json, const std::optional<sdwhost::OwnerObject> &owner) {
    if (!owner) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("id").Number(owner->id);
    json.Key("kind").Number(owner->kind);
    json.Key("info").BeginInlineArray();
    for (int32_t field : owner->info) json.Number(field);
    json.EndArray();
    json.EndObject();
}

void Spans(JsonWriter &json, const std::vector<sdwhost::Span> &spans) {
    json.BeginArray();
    for (const sdwhost::Span &span : spans) {
        json.BeginObject();
        json.Key("tag").Number(span.tagId);
        // Any part other than Body is written as "pageStyles".
        json.Key("part").String(span.part == sdwhost::DocumentPart::Body ? "body" : "pageStyles");
        json.Key("object");
        Owner(json, span.owner);
        json.Key("reference");
        // This tests for presence, not for the value, so a reference kind of 0 is written as 0 and
        // not as null.
        if (span.referenceKind) json.Number(*span.referenceKind);
        else json.Null();
        json.Key("closedByHost").Bool(span.closedByHost);
        json.Key("paragraphs");
        Strings(json, span.paragraphs);
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

std::string RenderJson(const std::string &file, const sdwhost::ConversionResult &result,
                       bool oneLine) {
    const sdwhost::DocumentModel &model = result.model;
    JsonWriter json(!oneLine);
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("properties");
    Properties(json, model);
    json.Key("versions");
    Versions(json, model);
    json.Key("statistics");
    Statistics(json, model.statistics);
    json.Key("paragraphs");
    Strings(json, model.paragraphs);
    json.Key("pageStyleParagraphs");
    Strings(json, model.pageStyleParagraphs);
    json.Key("spans");
    Spans(json, model.spans);
    json.Key("warnings");
    Strings(json, result.warnings);
    json.EndObject();
    // The newline follows the finished object, so outputs in the one-line form can be joined with
    // one object on each line.
    return json.Take() + "\n";
}

}  // namespace sdwcat
