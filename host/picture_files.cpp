// SPDX-License-Identifier: MIT
#include "host/picture_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "host/embedded_pictures.h"

namespace sdwhost {

namespace {

// Names tried for one picture before it is given up.
constexpr int kMaxNameTries = 1000;

// Writes pictures out of a document, one file each, without replacing a file already there.
// WritePictures opens the directory once and passes its descriptor on, so every later step works
// relative to that same directory even if its path is renamed meanwhile. For each picture it reads
// the stream, skips to the image where a format is known, and has WriteFile store the bytes under
// a temporary name before renaming them. A failure is reported for that picture and the loop goes
// on with the next.
std::string ExtensionOf(const Picture &picture) {
    if (!picture.format) return "sdwpic";
    const std::string &format = *picture.format;
    if (format == "JPEG") return "jpg";
    std::string extension;
    for (char c : format) extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes "__". Slashes and dots are replaced too,
// which keeps the result a single path component. Different names may come out alike; WriteFile's
// numbering then separates them.
std::string SafeName(const std::string &name) {
    std::string safe;
    for (char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe += kept ? c : '_';
    }
    return safe.empty() ? "picture" : safe;
}

// Owns the descriptor and closes it once, hence no copying. Fd() is negative when the directory
// could not be opened.
class Directory {
public:
    explicit Directory(const std::filesystem::path &path)
        : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    ~Directory() {
        if (fd_ >= 0) close(fd_);
    }
    Directory(const Directory &) = delete;
    Directory &operator=(const Directory &) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// A write may take only part of the bytes, so the loop goes on from where it stopped. An
// interrupted call is tried again; a return of 0 counts as failure, since it would otherwise loop
// forever.
bool WriteAll(int fd, const uint8_t *bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes bytes to a temporary file in the directory and renames it to the
// first free name; the name given, or unset with *error.
std::optional<std::string> WriteFile(int directory, const std::string &stem,
                                     const std::string &extension, const uint8_t *bytes,
                                     size_t size, std::string *error) {
    // Unique among the process's conversions, which may run on several
    // threads; the leading dot keeps it from any picture's name.
    static std::atomic<uint64_t> files{0};
    const std::string temporary = "." + stem + "." + std::to_string(getpid()) + "-" +
                                  std::to_string(files.fetch_add(1)) + ".part";
    const int fd = openat(directory, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = std::strerror(errno);
        return std::nullopt;
    }
    const bool written = WriteAll(fd, bytes, size);
    // Saved at once because close may change errno. The result of close counts as well: some file
    // systems report a failed write only there.
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        *error = std::strerror(written ? errno : writeErrno);
        unlinkat(directory, temporary.c_str(), 0);
        return std::nullopt;
    }
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string name =
            stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + "." + extension;
        // The check for a free name and the rename are one step, so a file another process creates
        // meanwhile is not replaced. The names tried are "stem.png", "stem-2.png" and so on to
        // "stem-1000.png"; errors other than a taken name end the search.
        if (renameat2(directory, temporary.c_str(), directory, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno != EEXIST) {
            *error = std::strerror(errno);
            break;
        }
        if (attempt == kMaxNameTries) *error = "every name is taken";
    }
    unlinkat(directory, temporary.c_str(), 0);
    return std::nullopt;
}

}  // namespace

// Gives the first name to be tried; the file may end up with a number added, as picture.file then
// tells.
std::string PictureFileName(const Picture &picture, const std::string &prefix) {
    return SafeName(prefix + picture.name) + "." + ExtensionOf(picture);
}

void WritePictures(const OleDocument &document, std::vector<Picture> &pictures,
                   const std::filesystem::path &directory, const std::string &prefix,
                   std::vector<std::string> *problems) {
    if (pictures.empty()) return;
    Directory folder(directory);
    if (folder.Fd() < 0) {
        if (problems)
            problems->push_back("pictures not written: " + directory.string() + ": " +
                                std::strerror(errno));
        return;
    }
    for (Picture &picture : pictures) {
        const std::optional<std::vector<uint8_t>> bytes = ReadPicture(document, picture.name);
        std::string error = "the stream could not be read";
        std::optional<std::string> name;
        if (bytes) {
            const uint64_t offset = picture.format ? picture.imageOffset : 0;
            // An offset past the end falls back to 0, which keeps the size below from wrapping.
            // With 100 bytes and offset 24, the last 76 are written.
            const size_t from = offset <= bytes->size() ? static_cast<size_t>(offset) : 0;
            name = WriteFile(folder.Fd(), SafeName(prefix + picture.name), ExtensionOf(picture),
                             bytes->data() + from, bytes->size() - from, &error);
        }
        if (name) {
            picture.file = *name;
        } else if (problems) {
            problems->push_back("picture \"" + picture.name + "\" not written: " + error);
        }
    }
}

}  // namespace sdwhost
