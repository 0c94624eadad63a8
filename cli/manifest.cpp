// SPDX-License-Identifier: MIT
#include "cli/manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/checked_write.h"
#include "cli/options.h"
#include "sdwhost.h"

namespace sdwcat {

namespace {

int AppendTo(void *user, const char *bytes, size_t length) {
    static_cast<std::string *>(user)->append(bytes, length);
    return 0;
}

}  // namespace

// The host library writes the line.
std::string ManifestLine(const Input &input, const DocumentRecord &record) {
    std::vector<const char *> warnings;
    for (const std::string &warning : record.warnings) warnings.push_back(warning.c_str());
    sdwhost_manifest_entry entry{};
    entry.size = sizeof entry;
    entry.path = input.display.c_str();
    entry.has_file_size = record.size.has_value();
    entry.file_size = record.size.value_or(0);
    entry.has_modified = record.modifiedSeconds.has_value();
    entry.modified = record.modifiedSeconds.value_or(0);
    entry.sha256 = record.sha256.c_str();
    entry.outcome = static_cast<sdwhost_outcome>(record.status);
    entry.reason = record.reason.c_str();
    entry.warnings = warnings.data();
    entry.warning_count = warnings.size();
    entry.output = record.outputFile.c_str();
    std::string line;
    if (sdwhost_write_manifest_line(&entry, AppendTo, &line) != SDWHOST_OK) throw std::bad_alloc();
    return line;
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
