// SPDX-License-Identifier: MIT
#include "cli/manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "cli/checked_write.h"
#include "cli/json_writer.h"
#include "cli/options.h"
#include "cli/path_text.h"

namespace sdwcat {

namespace {

std::string UtcTime(int64_t seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[40];
    if (!::gmtime_r(&time, &parts) ||
        !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts))
        return std::to_string(seconds);
    return text;
}

}  // namespace

std::string ManifestLine(const Input &input, const DocumentRecord &record) {
    JsonWriter json(false);
    json.BeginObject();
    PathField(json, "path", input.display);
    json.Key("size");
    if (record.size)
        json.Number(static_cast<int64_t>(*record.size));
    else
        json.Null();
    json.Key("mtime");
    if (record.modifiedSeconds)
        json.String(UtcTime(*record.modifiedSeconds));
    else
        json.Null();
    json.Key("sha256");
    if (!record.sha256.empty())
        json.String(record.sha256);
    else
        json.Null();
    json.Key("status").String(StatusName(record.status));
    json.Key("reason");
    if (!record.reason.empty())
        json.String(record.reason);
    else
        json.Null();
    json.Key("warnings").BeginArray();
    for (const std::string &warning : record.warnings) json.String(warning);
    json.EndArray();
    if (record.outputFile.empty())
        json.Key("output").Null();
    else
        PathField(json, "output", record.outputFile);
    json.EndObject();
    return json.Take() + "\n";
}

Manifest::Manifest(const std::filesystem::path &path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw UsageError("cannot write manifest " + path.string() + ": " + std::strerror(errno));
}

Manifest::~Manifest() {
    if (fd_ >= 0) ::close(fd_);
}

std::string Manifest::Failure(int error) const {
    return "cannot write manifest " + path_.string() + ": " + std::strerror(error);
}

// Each line is written at once, so a run that is stopped leaves the lines
// of every input reported so far.
std::optional<std::string> Manifest::Add(const Input &input, const DocumentRecord &record) {
    if (int error = WriteAll(fd_, ManifestLine(input, record))) return Failure(error);
    return std::nullopt;
}

std::optional<std::string> Manifest::Close() {
    if (::close(std::exchange(fd_, -1)) != 0) return Failure(errno);
    return std::nullopt;
}

}  // namespace sdwcat
