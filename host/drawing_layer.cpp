// SPDX-License-Identifier: MIT
#include "host/drawing_layer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "host/gobject_ptr.h"

namespace sdwhost {

namespace {

constexpr const char *kStreamName = "DrawingLayer";
constexpr std::string_view kTextMark = "xV4B1";
constexpr std::string_view kComponent = "stardiv.one.form.component.";
constexpr std::string_view kForm = "Form";
constexpr gsf_off_t kReadLimit = 64 << 20;

std::string Count(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

DrawingLayerText FindDrawingLayerText(const std::vector<uint8_t> &bytes) {
    DrawingLayerText found;
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    for (size_t at = text.find(kTextMark); at != std::string_view::npos;
         at = text.find(kTextMark, at + kTextMark.size()))
        ++found.textObjects;
    for (size_t at = text.find(kComponent); at != std::string_view::npos;
         at = text.find(kComponent, at + kComponent.size())) {
        size_t end = at + kComponent.size();
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view name =
            text.substr(at + kComponent.size(), end - at - kComponent.size());
        if (!name.empty() && name != kForm) found.controls.emplace_back(name);
    }
    return found;
}

namespace {

// The warning for the stream's bytes.
std::optional<std::string> WarningFor(const std::vector<uint8_t> &bytes) {
    const DrawingLayerText found = FindDrawingLayerText(bytes);
    if (found.textObjects == 0 && found.controls.empty()) return std::nullopt;
    std::string warning = std::string("\"") + kStreamName + "\" not read: ";
    if (found.textObjects != 0)
        warning += Count(found.textObjects, "text object", "text objects") +
                   (found.controls.empty() ? "" : " and ");
    if (!found.controls.empty()) {
        warning += Count(found.controls.size(), "form control", "form controls") + " (";
        for (size_t i = 0; i < found.controls.size(); ++i)
            warning += (i ? ", " : "") + found.controls[i];
        warning += ")";
    }
    return warning + " left out, with their text";
}

}  // namespace

std::optional<std::string> DrawingLayerWarning(const OleDocument &document) {
    std::vector<uint8_t> bytes;
    switch (document.ReadPlainStream(kStreamName, bytes)) {
        case OleDocument::PlainRead::Missing:
            return std::nullopt;
        case OleDocument::PlainRead::Read:
            return WarningFor(bytes);
        case OleDocument::PlainRead::AskLibgsf:
            break;
    }
    GObjectPtr<GsfInput> stream = document.ChildThroughLibgsf(kStreamName);
    if (!stream) return std::nullopt;
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size <= 0) return std::nullopt;
    if (size > kReadLimit)
        return std::string("\"") + kStreamName + "\" not read: " + std::to_string(size) +
               " bytes of drawing objects, whose text boxes and form controls are left out";
    bytes.resize(static_cast<size_t>(size));
    if (!gsf_input_read(stream.get(), bytes.size(), bytes.data()))
        return std::string("\"") + kStreamName +
               "\" could not be read: its text boxes and form controls are left out";
    return WarningFor(bytes);
}

}  // namespace sdwhost
