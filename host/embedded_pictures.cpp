// SPDX-License-Identifier: MIT
// Picture containers, as StarOffice writes them:
//
//   "graphic" (StarOffice 4):   u32 1, u32 L (the length of the image, which
//                               ends the stream), more fields; the image at
//                               size - L
//   "GRF5" (StarOffice 5):      "GRF5", u16, u32, then the older form
//   a native link "NAT5" may stand where the image would: its u32 at 18 is
//   the length M of the image it wraps (after 26 bytes of its own), which
//   ends the stream at size - M.
//
// The image's format is known by its own signature at that place. A
// container whose lengths do not fit its stream, or an image in no format
// named here, is described by its container alone.
#include "host/embedded_pictures.h"

#include <cstring>

#include "host/gobject_ptr.h"

namespace sdwhost {

namespace {

constexpr const char *kPictureStorage = "EmbeddedPictures";
constexpr uint64_t kGrf5Lead = 10;   // "GRF5", u16, u32
constexpr uint64_t kOlderFixed = 8;  // u32 1, u32 L
constexpr uint64_t kNativeLengthAt = 18;
constexpr uint64_t kNativeFixed = 26;
// A picture stream is read whole only up to this size when listed.
constexpr gsf_off_t kListLimit = 256 << 20;

std::optional<uint64_t> U32At(const std::vector<uint8_t> &bytes, uint64_t at) {
    if (at + 4 > bytes.size()) return std::nullopt;
    return static_cast<uint64_t>(bytes[at]) | static_cast<uint64_t>(bytes[at + 1]) << 8 |
           static_cast<uint64_t>(bytes[at + 2]) << 16 | static_cast<uint64_t>(bytes[at + 3]) << 24;
}

bool StartsWith(const std::vector<uint8_t> &bytes, uint64_t at, const char *signature,
                size_t length) {
    return at + length <= bytes.size() && std::memcmp(bytes.data() + at, signature, length) == 0;
}

struct Signature {
    const char *format;
    const char *bytes;
    size_t length;
};

constexpr Signature kSignatures[] = {
    {"PNG", "\x89PNG\r\n\x1a\n", 8},
    {"JPEG", "\xff\xd8\xff", 3},
    {"GIF", "GIF8", 4},
    {"BMP", "BM", 2},
    {"WMF", "\xd7\xcd\xc6\x9a", 4},
    {"SVM", "VCLMTF", 6},
};

std::optional<std::string> FormatAt(const std::vector<uint8_t> &bytes, uint64_t at) {
    for (const Signature &signature : kSignatures)
        if (StartsWith(bytes, at, signature.bytes, signature.length)) return signature.format;
    return std::nullopt;
}

// Where an image of length L that ends the stream begins, when it lies
// after from.
std::optional<uint64_t> EndingImage(const std::vector<uint8_t> &bytes, uint64_t lengthAt,
                                    uint64_t from) {
    const std::optional<uint64_t> length = U32At(bytes, lengthAt);
    if (!length || *length > bytes.size() || bytes.size() - *length < from) return std::nullopt;
    return bytes.size() - *length;
}

}  // namespace

Picture DescribePicture(const std::vector<uint8_t> &bytes) {
    Picture picture;
    picture.size = bytes.size();
    uint64_t base = 0;
    if (StartsWith(bytes, 0, "GRF5", 4)) {
        picture.container = "GRF5";
        base = kGrf5Lead;
    } else if (U32At(bytes, 0) == 1u) {
        picture.container = "graphic";
    } else {
        picture.container = "unknown";
        return picture;
    }
    std::optional<uint64_t> data = EndingImage(bytes, base + 4, base + kOlderFixed);
    if (!data) return picture;
    if (StartsWith(bytes, *data, "NAT5", 4)) {
        data = EndingImage(bytes, *data + kNativeLengthAt, *data + kNativeFixed);
        if (!data) return picture;
    }
    picture.format = FormatAt(bytes, *data);
    if (picture.format) picture.imageOffset = *data;
    return picture;
}

namespace {

// One entry of the list: the picture described from its bytes, or, when
// they could not be read, an "unknown" one and a problem saying so.
Picture ListedPicture(const std::string &name, uint64_t size, const std::vector<uint8_t> *bytes,
                      std::vector<std::string> *problems) {
    Picture picture = bytes ? DescribePicture(*bytes) : Picture{};
    picture.name = name;
    picture.size = size;
    if (!bytes) {
        picture.container = "unknown";
        if (problems)
            problems->push_back("picture \"" + picture.name + "\" in \"" + kPictureStorage +
                                "\" could not be read");
    }
    return picture;
}

std::optional<std::vector<uint8_t>> ReadThroughLibgsf(GsfInfile *root, const std::string &name) {
    if (!root) return std::nullopt;
    GObjectPtr<GsfInput> storage(gsf_infile_child_by_name(root, kPictureStorage));
    if (!storage || !GSF_IS_INFILE(storage.get())) return std::nullopt;
    GObjectPtr<GsfInput> stream(gsf_infile_child_by_name(GSF_INFILE(storage.get()), name.c_str()));
    if (!stream) return std::nullopt;
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || size > kListLimit) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !gsf_input_read(stream.get(), static_cast<size_t>(size), bytes.data()))
        return std::nullopt;
    return bytes;
}

std::vector<Picture> ListThroughLibgsf(GsfInfile *root, std::vector<std::string> *problems) {
    std::vector<Picture> pictures;
    if (!root) return pictures;
    GObjectPtr<GsfInput> storage(gsf_infile_child_by_name(root, kPictureStorage));
    if (!storage || !GSF_IS_INFILE(storage.get())) return pictures;
    GsfInfile *folder = GSF_INFILE(storage.get());
    const int count = gsf_infile_num_children(folder);
    for (int i = 0; i < count; ++i) {
        const char *name = gsf_infile_name_by_index(folder, i);
        if (!name) continue;
        GObjectPtr<GsfInput> stream(gsf_infile_child_by_index(folder, i));
        const gsf_off_t size = stream ? gsf_input_size(stream.get()) : -1;
        std::optional<std::vector<uint8_t>> bytes = ReadThroughLibgsf(root, name);
        pictures.push_back(ListedPicture(name, size > 0 ? static_cast<uint64_t>(size) : 0,
                                         bytes ? &*bytes : nullptr, problems));
    }
    return pictures;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadPicture(const OleDocument &document,
                                                const std::string &name) {
    bool missing = false;
    if (const std::vector<NamedChain> *streams = document.PlainStorage(kPictureStorage, &missing)) {
        for (const NamedChain &stream : *streams) {
            if (stream.name != name) continue;
            std::vector<uint8_t> bytes;
            if (!document.ReadChain(stream.chain, bytes)) return std::nullopt;
            return bytes;
        }
        return std::nullopt;
    }
    if (missing) return std::nullopt;
    return ReadThroughLibgsf(document.Root(), name);
}

std::vector<Picture> ListPictures(const OleDocument &document, std::vector<std::string> *problems) {
    bool missing = false;
    const std::vector<NamedChain> *streams = document.PlainStorage(kPictureStorage, &missing);
    if (!streams)
        return missing ? std::vector<Picture>{} : ListThroughLibgsf(document.Root(), problems);
    std::vector<Picture> pictures;
    pictures.reserve(streams->size());
    std::vector<uint8_t> bytes;
    for (const NamedChain &stream : *streams) {
        const bool read = document.ReadChain(stream.chain, bytes);
        pictures.push_back(
            ListedPicture(stream.name, stream.chain.size, read ? &bytes : nullptr, problems));
    }
    return pictures;
}

}  // namespace sdwhost
