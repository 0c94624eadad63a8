// SPDX-License-Identifier: MIT
// SHA-256 of the input files, for the manifest's digests (GLib's GChecksum).
#ifndef SDWBATCH_SHA256_H
#define SDWBATCH_SHA256_H

#include <glib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sdwbatch {

class Sha256 {
public:
    Sha256();
    void Update(const uint8_t *bytes, size_t size);
    void Update(std::string_view bytes) {
        Update(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    // The digest in lower-case hex; the object is spent after.
    std::string HexDigest();

private:
    struct Free {
        void operator()(GChecksum *checksum) const { g_checksum_free(checksum); }
    };
    std::unique_ptr<GChecksum, Free> checksum_;
};

// The hex digest of a file's contents, or nullopt (errno set) when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path &path);

}  // namespace sdwbatch

#endif
