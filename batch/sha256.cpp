// SPDX-License-Identifier: MIT
#include "batch/sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace sdwbatch {

Sha256::Sha256() : checksum_(g_checksum_new(G_CHECKSUM_SHA256)) {}

void Sha256::Update(const uint8_t *bytes, size_t size) {
    // g_checksum_update takes a signed length: feed a huge buffer in pieces.
    constexpr size_t kPiece = size_t{1} << 30;
    while (size > 0) {
        // A buffer of 2.5 GiB goes in as 1, 1 and 0.5 GiB; an empty one makes no call.
        size_t piece = size < kPiece ? size : kPiece;
        g_checksum_update(checksum_.get(), bytes, static_cast<gssize>(piece));
        bytes += piece;
        size -= piece;
    }
}

// The text belongs to the checksum, so it is copied into the returned string before the checksum
// is freed.
std::string Sha256::HexDigest() { return g_checksum_get_string(checksum_.get()); }

std::optional<std::string> Sha256OfFile(const std::filesystem::path &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Sha256 digest;
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may overwrite errno, which the caller reads for the cause of the failed read.
            int saved = errno;
            ::close(fd);
            errno = saved;
            return std::nullopt;
        }
        // Zero is the end of the file, so an empty file still gets a digest, that of no bytes.
        if (n == 0) break;
        digest.Update(buffer.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    return digest.HexDigest();
}

}  // namespace sdwbatch
