// SPDX-License-Identifier: MIT
// The storage's "DrawingLayer" stream, which holds the document's drawing
// objects: their shapes, the text of text boxes and the form's controls.
// The host does not read it; what it holds that would be text is named in
// a warning, so that nothing is lost in silence. A plain file's stream is
// read from its bytes (see OleDocument::ReadPlainStream), any other's
// through libgsf.
#ifndef SDWHOST_DRAWING_LAYER_H
#define SDWHOST_DRAWING_LAYER_H

#include <gsf/gsf.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/ole_document.h"

namespace sdwhost {

// What of the stream's bytes would be text: its text objects (each text
// follows the mark "xV4B1") and its form controls (each names its
// component "stardiv.one.form.component.NAME"; the form itself, "Form",
// is none).
struct DrawingLayerText {
    uint32_t textObjects = 0;
    std::vector<std::string> controls;  // component names, in stream order
};
DrawingLayerText FindDrawingLayerText(const std::vector<uint8_t> &bytes);

// The warning for the storage's drawing layer: unset when there is none or
// it holds no text (drawings, pictures).
std::optional<std::string> DrawingLayerWarning(const OleDocument &document);

}  // namespace sdwhost

#endif
