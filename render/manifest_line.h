// SPDX-License-Identifier: MIT
// A manifest's line for one input, written from what was found of it and
// what became of it alone (see sdwhost_write_manifest_line).
#ifndef SDWHOST_RENDER_MANIFEST_LINE_H
#define SDWHOST_RENDER_MANIFEST_LINE_H

#include <string>

#include "sdwhost.h"

namespace sdwhost {

// The line, with its newline.
std::string ManifestLine(const sdwhost_manifest_entry &entry);

}  // namespace sdwhost

#endif
