// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4), for the manifest's digests of the input files.
#ifndef SDWCAT_SHA256_H
#define SDWCAT_SHA256_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sdwcat {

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
    void Block(const uint8_t *block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    size_t pendingSize_ = 0;
    uint64_t length_ = 0;
};

// The hex digest of a file's contents, or nullopt (errno set) when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path &path);

}  // namespace sdwcat

#endif
