// An OLE2 compound file opened with libgsf, from a path or from memory,
// checked to be a StarOffice Writer storage.
#ifndef SDWHOST_OLE_DOCUMENT_H
#define SDWHOST_OLE_DOCUMENT_H

#include <gsf/gsf-infile.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/gobject_ptr.h"

namespace sdwhost {

// The stream every Writer document storage holds; its presence is what makes
// an OLE2 file a Writer document.
inline constexpr const char *kBodyStreamName = "StarWriterDocument";

class OleDocument {
public:
    // Both throw DocumentError: Missing, NotOle2, DamagedOle2 or NotWriter.
    static OleDocument FromPath(const std::filesystem::path &path);
    static OleDocument FromBytes(std::vector<uint8_t> bytes);

    GsfInfile *Root() const { return root_.get(); }

private:
    explicit OleDocument(GObjectPtr<GsfInfile> root) : root_(std::move(root)) {}
    static OleDocument FromInput(GObjectPtr<GsfInput> input);

    GObjectPtr<GsfInfile> root_;
};

// True when the bytes begin with the OLE2 compound file signature.
bool HasOle2Signature(const uint8_t *bytes, size_t size);

}  // namespace sdwhost

#endif
