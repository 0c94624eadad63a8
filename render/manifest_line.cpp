// SPDX-License-Identifier: MIT
#include "render/manifest_line.h"

#include <ctime>

#include "render/document_status.h"
#include "render/json_writer.h"
#include "render/path_text.h"

namespace sdwhost {

namespace {

// Writes one manifest entry as a single JSON object on a line of its own. The keys come in a fixed
// order, and a value that was not found is written as null rather than left out, except for
// pictures, whose key appears only when there are some. Paths go through PathField, which may add
// a second key for names that are not UTF-8.
std::string UtcTime(int64_t seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[40];
    // A time whose year does not fit the calendar fields is written as its plain count of seconds;
    // 0 gives 1970-01-01T00:00:00Z.
    if (!::gmtime_r(&time, &parts) ||
        !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts))
        return std::to_string(seconds);
    return text;
}

// Null and empty text both count as not given.
bool Given(const char *text) { return text && *text; }

}  // namespace

std::string ManifestLine(const sdwhost_manifest_entry &entry) {
    JsonWriter json(false);
    json.BeginObject();
    PathField(json, "path", entry.path ? entry.path : "");
    json.Key("size");
    // The flag, not the value, decides: an empty file has size 0, not null.
    if (entry.has_file_size)
        json.Number(static_cast<int64_t>(entry.file_size));
    else
        json.Null();
    json.Key("mtime");
    if (entry.has_modified)
        json.String(UtcTime(entry.modified));
    else
        json.Null();
    json.Key("sha256");
    if (Given(entry.sha256))
        json.String(entry.sha256);
    else
        json.Null();
    json.Key("status").String(StatusName(static_cast<DocumentStatus>(entry.outcome)));
    json.Key("reason");
    if (Given(entry.reason))
        json.String(entry.reason);
    else
        json.Null();
    json.Key("warnings").BeginArray();
    // A null warning becomes an empty string, so the array keeps warning_count elements.
    for (size_t index = 0; index < entry.warning_count; ++index)
        json.String(entry.warnings[index] ? entry.warnings[index] : "");
    json.EndArray();
    if (!Given(entry.output))
        json.Key("output").Null();
    else
        PathField(json, "output", entry.output);
    // The size comes first: an entry that states a smaller one does not have its picture fields
    // read.
    const bool listsPictures = entry.size >= sizeof(sdwhost_manifest_entry) &&
                               entry.picture_count != 0 && entry.pictures != nullptr;
    if (listsPictures) {
        json.Key("pictures").BeginArray();
        for (size_t index = 0; index < entry.picture_count; ++index)
            json.String(entry.pictures[index] ? entry.pictures[index] : "");
        json.EndArray();
    }
    json.EndObject();
    return json.Take() + "\n";
}

}  // namespace sdwhost
