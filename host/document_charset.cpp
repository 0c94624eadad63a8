// SPDX-License-Identifier: MIT
#include "host/document_charset.h"

#include <gsf/gsf-input.h>

#include <array>

#include "host/gobject_ptr.h"
#include "host/ole_document.h"

namespace sdwhost {

namespace {

// Seven leading bytes and the count byte k come before the k bytes.
constexpr size_t kCountByteOffset = 7;
constexpr size_t kHeaderLead = 8;
constexpr uint8_t kWindows = 1;

constexpr std::array<std::pair<uint8_t, const char *>, 5> kNames = {
    {{1, "windows-1252"}, {2, "macintosh"}, {3, "IBM437"}, {4, "IBM850"}, {12, "ISO-8859-1"}}};

}  // namespace

std::optional<uint8_t> CharsetByteOf(const uint8_t *header, size_t size) {
    if (size <= kCharsetByteOffset) return std::nullopt;
    if (kHeaderLead + header[kCountByteOffset] <= kCharsetByteOffset) return std::nullopt;
    return header[kCharsetByteOffset];
}

std::optional<uint8_t> ReadCharsetByte(GsfInfile *root) {
    GObjectPtr<GsfInput> body(gsf_infile_child_by_name(root, kBodyStreamName));
    if (!body) return std::nullopt;
    return ReadCharsetByte(body.get());
}

std::optional<uint8_t> ReadCharsetByte(GsfInput *body) {
    uint8_t header[kCharsetByteOffset + 1];
    gsf_off_t size = gsf_input_size(body);
    std::optional<uint8_t> value;
    if (size >= static_cast<gsf_off_t>(sizeof header) && !gsf_input_seek(body, 0, G_SEEK_SET) &&
        gsf_input_read(body, sizeof header, header))
        value = CharsetByteOf(header, sizeof header);
    gsf_input_seek(body, 0, G_SEEK_SET);
    return value;
}

std::optional<uint8_t> ReadCharsetByte(const OleDocument &document) {
    if (!document.Plain()) return ReadCharsetByte(document.Body());
    const StreamChain &body = document.Check().streams.at(kBodyStreamName);
    uint8_t header[kCharsetByteOffset + 1];
    if (body.size < sizeof header ||
        !ReadStreamBytes(document.Check(), body, document.Bytes().data(), document.Bytes().size(),
                         0, header, sizeof header))
        return std::nullopt;
    return CharsetByteOf(header, sizeof header);
}

std::optional<std::string> CharsetNameOf(uint8_t value) {
    for (const auto &[byte, name] : kNames)
        if (byte == value) return name;
    return std::nullopt;
}

DocumentCharsets::DocumentCharsets() {
    for (const auto &[byte, name] : kNames) sets_.emplace(byte, Charset(name));
    fallback_ = &sets_.at(kWindows);
}

const Charset &DocumentCharsets::For(std::optional<uint8_t> value, std::string *warning) const {
    if (!value) return *fallback_;  // a header too short to name one
    if (auto found = sets_.find(*value); found != sets_.end()) return found->second;
    if (warning)
        *warning = "unknown character set " + std::to_string(*value) +
                   " in the document header; decoded as windows-1252";
    return *fallback_;
}

}  // namespace sdwhost
