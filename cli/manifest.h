// SPDX-License-Identifier: MIT
// The --manifest file: one JSON line per input met, in input order, written
// from the input's record alone:
//   {"path": ..., "size": N|null, "mtime": "YYYY-MM-DDTHH:MM:SSZ"|null,
//    "sha256": hex|null, "status": ..., "reason": text|null,
//    "warnings": [...], "output": path|null}
// Paths that are not UTF-8 get "pathBytes" / "outputBytes" besides. The
// host library's batch writes each line.
#ifndef SDWCAT_MANIFEST_H
#define SDWCAT_MANIFEST_H

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sdwcat {

class Manifest {
public:
    // Creates (or empties) the file and locks it for the run; throws
    // UsageError naming the cause, also when another run holds it.
    explicit Manifest(const std::filesystem::path &path);
    ~Manifest();
    Manifest(const Manifest &) = delete;
    Manifest &operator=(const Manifest &) = delete;

    // Each returns "cannot write manifest PATH: CAUSE" on failure.
    std::optional<std::string> Add(std::string_view line);
    std::optional<std::string> Close();

private:
    std::string Failure(int error) const;

    std::filesystem::path path_;
    int fd_ = -1;
    bool regular_ = false;  // a regular file: emptied, and cut back to whole lines
    uint64_t whole_ = 0;    // bytes of the lines written whole
    uint64_t lines_ = 0;
};

}  // namespace sdwcat

#endif
