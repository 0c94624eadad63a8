// SPDX-License-Identifier: MIT
// The storage's side streams, which the filter reads during the section:
// "SfxDocumentInfo" (the document information), "SwPageStyleSheets" (the
// page styles) and "VersionList" (the version history). The filter needs
// the first two and goes on without the third; the host serves an empty
// stand-in for one that is missing or bad, so that the body is still read.
#ifndef SDWHOST_SIDE_STREAMS_H
#define SDWHOST_SIDE_STREAMS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sdwhost {

bool IsSideStream(const std::string &name);

// A Writer storage holds it: a missing one is worth a warning
// ("VersionList" is optional).
bool SideStreamExpected(const std::string &name);

// What the document loses without it: "document information", ...
std::string SideStreamContent(const std::string &name);

// Why the bytes of a side stream cannot be what they claim, in words; unset
// when they can. "SfxDocumentInfo" has a fixed layout of its lengths;
// "VersionList" counts its entries and each entry its texts.
std::optional<std::string> SideStreamDamage(const std::string &name,
                                            const std::vector<uint8_t> &bytes);

}  // namespace sdwhost

#endif
