// SPDX-License-Identifier: MIT
#include "host/side_streams.h"

namespace sdwhost {

namespace {

constexpr const char *kDocumentInfo = "SfxDocumentInfo";
constexpr const char *kPageStyles = "SwPageStyleSheets";
constexpr const char *kVersionList = "VersionList";

// The little-endian u16 at offset, when the bytes hold it.
std::optional<uint32_t> U16At(const std::vector<uint8_t> &bytes, uint64_t offset) {
    if (offset + 2 > bytes.size()) return std::nullopt;
    return static_cast<uint32_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::string CutShort(uint64_t size, uint64_t needed) {
    return "cut short: " + std::to_string(size) + " bytes, its fields need " +
           std::to_string(needed);
}

// The document information's layout: a heading of H + 9 bytes (the skip
// past it is taken in 16 bits), 807 bytes of fixed fields, two counted
// texts and 14 bytes of times and the revision.
std::optional<std::string> DocumentInfoDamage(const std::vector<uint8_t> &bytes) {
    const uint64_t size = bytes.size();
    auto heading = U16At(bytes, 0);
    if (!heading) return CutShort(size, 2);
    const uint64_t first = 2 + ((*heading + 7) & 0xFFFF);
    const uint64_t templateName = first + 807;
    auto nameLength = U16At(bytes, templateName);
    if (!nameLength) return CutShort(size, templateName + 2);
    const uint64_t templateFile = templateName + 2 + *nameLength;
    auto fileLength = U16At(bytes, templateFile);
    if (!fileLength) return CutShort(size, templateFile + 2);
    const uint64_t needed = templateFile + 2 + *fileLength + 14;
    if (size < needed) return CutShort(size, needed);
    return std::nullopt;
}

// A leading u16, the entry count, and per entry two counted texts and 41
// bytes.
std::optional<std::string> VersionListDamage(const std::vector<uint8_t> &bytes) {
    auto count = U16At(bytes, 2);
    if (!count) return CutShort(bytes.size(), 4);
    uint64_t at = 4;
    for (uint32_t entry = 1; entry <= *count; ++entry) {
        auto first = U16At(bytes, at);
        auto second = first ? U16At(bytes, at + 2 + *first) : std::nullopt;
        if (second) at += 2 + *first + 2 + *second + 41;
        if (!second || at > bytes.size())
            return "cut short in version entry " + std::to_string(entry) + " of " +
                   std::to_string(*count);
    }
    return std::nullopt;
}

}  // namespace

bool IsSideStream(const std::string &name) {
    return name == kDocumentInfo || name == kPageStyles || name == kVersionList;
}

bool SideStreamExpected(const std::string &name) {
    return name == kDocumentInfo || name == kPageStyles;
}

std::string SideStreamContent(const std::string &name) {
    if (name == kDocumentInfo) return "document information";
    if (name == kPageStyles) return "page styles";
    return "version history";
}

std::optional<std::string> SideStreamDamage(const std::string &name,
                                            const std::vector<uint8_t> &bytes) {
    if (name == kDocumentInfo) return DocumentInfoDamage(bytes);
    if (name == kVersionList) return VersionListDamage(bytes);
    return std::nullopt;
}

}  // namespace sdwhost
