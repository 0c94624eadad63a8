// SPDX-License-Identifier: MIT
// The options record: defaults, setters and their checks.
#include "host/options.h"

#include "host/charset_check.h"

#include <new>
#include <stdexcept>

// Checks and stores the settings of a conversion behind C entry points, and builds the character
// set tables on demand. The setters test their arguments before they write, so a refused value
// leaves the record as it was. A null charset stands for "auto", the choice these tables serve.
// They live in mutable members under call_once, so threads sharing a const record get one build
// and wait for it; if the build throws, the flag stays unset and a later call tries again.
const sdwhost::DocumentCharsets &sdwhost_options::DocumentCharsets() const {
    std::call_once(documentCharsetsBuilt,
                   [this] { documentCharsets = std::make_unique<sdwhost::DocumentCharsets>(); });
    return *documentCharsets;
}

namespace {

// The filter takes at most this many KiB of read buffer.
constexpr uint32_t kMaxBufferKib = 65536;

}  // namespace

extern "C" {

sdwhost_options *sdwhost_options_new(void) { return new (std::nothrow) sdwhost_options; }

void sdwhost_options_free(sdwhost_options *options) { delete options; }

sdwhost_status sdwhost_options_set_charset(sdwhost_options *options, const char *name) {
    if (!options || !name || !*name) return SDWHOST_ERROR_INVALID_ARGUMENT;
    try {
        // Named explicitly, the tables of the sets documents name are built
        // now, so that a failure shows here rather than in a conversion.
        if (std::string(name) == "auto") {
            // Built before the reset: if this throws, the charset chosen earlier is still in
            // place.
            options->DocumentCharsets();
            options->charset.reset();
            return SDWHOST_OK;
        }
        auto charset = std::make_shared<const sdwhost::Charset>(name);
        // A set can be constructed and still be refused here; the new object is then dropped and
        // the earlier choice kept.
        if (!sdwhost::IsEightBitCharset(name)) return SDWHOST_ERROR_INVALID_ARGUMENT;
        options->charset = std::move(charset);
        return SDWHOST_OK;
    } catch (const std::invalid_argument &) {
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    } catch (const std::bad_alloc &) {
        return SDWHOST_ERROR_OUT_OF_MEMORY;
    }
}

sdwhost_status sdwhost_options_set_page_styles(sdwhost_options *options, int on) {
    // Just 0 and 1 are taken, so 2 or -1 is an error rather than another way to say true.
    if (!options || (on != 0 && on != 1)) return SDWHOST_ERROR_INVALID_ARGUMENT;
    options->pageStyles = on == 1;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_options_set_buffer_kib(sdwhost_options *options, uint32_t kib) {
    if (!options || kib < 1 || kib > kMaxBufferKib) return SDWHOST_ERROR_INVALID_ARGUMENT;
    options->bufferKib = kib;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_options_set_extended(sdwhost_options *options, int on) {
    if (!options || (on != 0 && on != 1)) return SDWHOST_ERROR_INVALID_ARGUMENT;
    options->extended = on == 1;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_options_set_pictures(sdwhost_options *options, const char *directory,
                                            const char *prefix) {
    if (!options) return SDWHOST_ERROR_INVALID_ARGUMENT;
    options->picturesDirectory = directory ? directory : "";
    options->picturePrefix = prefix ? prefix : "";
    // A null prefix and "" both store an empty string; this flag alone tells them apart, true for
    // null and false for "".
    options->picturePrefixFromName = prefix == nullptr;
    return SDWHOST_OK;
}

sdwhost_status sdwhost_options_set_stop_every_paragraph(sdwhost_options *options, int on) {
    if (!options || (on != 0 && on != 1)) return SDWHOST_ERROR_INVALID_ARGUMENT;
    options->stopEveryParagraph = on == 1;
    return SDWHOST_OK;
}

// Answers 1 for a name sdwhost_options_set_charset can take, 0 for a set that can be constructed
// but is not eight-bit, and -1 for a null or empty name or when construction throws.
int sdwhost_charset_kind(const char *name) {
    if (!name || !*name) return -1;
    if (std::string(name) == "auto") return 1;
    try {
        sdwhost::Charset charset(name);
        return sdwhost::IsEightBitCharset(name) ? 1 : 0;
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
