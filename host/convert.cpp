// SPDX-License-Identifier: MIT
// The conversion entry points: options into the host's settings, the
// document opened and converted, the outcome into a status and a result.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/conversion.h"
#include "host/c_values.h"
#include "host/document_error.h"
#include "host/ole_document.h"
#include "host/event_relay.h"
#include "host/examined_file.h"
#include "host/filter_settings.h"
#include "host/options.h"
#include "host/result.h"
#include "render/document_status.h"
#include "render/rendering.h"

namespace sdwhost_lib {

namespace {

using sdwhost::ConversionResult;
using sdwhost::ConversionSettings;
using sdwhost::DocumentError;
using sdwhost::ProblemKind;

// A missing file and a failed read give the same status; the message of the error tells them
// apart. The switch has no default, so a compiler can point out a new ProblemKind, and the return
// after it answers for a value outside the enumeration.
sdwhost_status StatusOf(const DocumentError &error) {
    switch (error.Kind()) {
        case ProblemKind::Missing:
        case ProblemKind::ReadError:
            return SDWHOST_ERROR_READ;
        case ProblemKind::NotOle2:
            return SDWHOST_ERROR_NOT_COMPOUND_FILE;
        case ProblemKind::DamagedOle2:
            return SDWHOST_ERROR_DAMAGED_FILE;
        case ProblemKind::NotWriter:
            return SDWHOST_ERROR_NOT_WRITER_DOCUMENT;
        case ProblemKind::Refused:
            return SDWHOST_ERROR_REFUSED;
        case ProblemKind::OutOfMemory:
            return SDWHOST_ERROR_OUT_OF_MEMORY;
        case ProblemKind::HostFailure:
            return SDWHOST_ERROR_FAILED;
    }
    return SDWHOST_ERROR_FAILED;
}

// Page-style text left out of the model, as the options ask.
void DropPageStyles(sdwhost::DocumentModel &model) {
    // Page-style text sits in two places, the loose paragraphs and the spans whose part is
    // PageStyles, and both must go. Erasing spans moves the later ones down, so a span number
    // given to a listener during the conversion no longer has to fit the model afterwards.
    model.pageStyleParagraphs.clear();
    std::erase_if(model.spans, [](const sdwhost::Span &span) {
        return span.part == sdwhost::DocumentPart::PageStyles;
    });
}

// Returns the status it was given in every case, so callers can return its value directly. The
// result record is an extra: with no memory for it, *result becomes null and the status alone
// reports the outcome.
sdwhost_status Stored(sdwhost_status status, const std::string &message, sdwhost_result **result) {
    if (!result) return status;
    *result = new (std::nothrow) sdwhost_result;
    if (*result) {
        (*result)->status = status;
        // Callers use this from their catch handlers, where a second exception would escape
        // through the C interface, so a failed copy of the message is swallowed.
        try {
            (*result)->message = message;
        } catch (const std::bad_alloc &) {
            // The status tells it without the words.
        }
    }
    return status;
}

// What every conversion entry point does once it knows how to open the
// document: open reads or takes the document and converts it with the
// settings it is given.
// The renderers' settings for a rendering with these options.
sdwhost::RendererSettings RendererSettingsOf(const sdwhost_rendering &rendering,
                                             const sdwhost_options &options) {
    // A missing file name becomes "-", the same name PicturePrefixOf takes for standard input.
    return {rendering.file ? rendering.file : "-", options.pageStyles, options.extended,
            options.picturesDirectory};
}

// A rendering record as a caller compiled before keep_events was added
// gives it ends there; keep_events counts only in a record that holds it.
constexpr size_t kRenderingBefore = offsetof(sdwhost_rendering, keep_events);

// The size is tested first, so keep_events isn't read from a record that ends before it. If the
// field began at byte 48, a record of size 48 would be readable but without events, and with a
// 4-byte int 52 would be the smallest size that counts. Events are kept only together with texts.
bool KeepsEvents(const sdwhost_rendering &rendering) {
    return rendering.size >= kRenderingBefore + sizeof(int) && rendering.keep_events != 0 &&
           rendering.keep_texts != 0;
}

// A rendering record the library can read: its size covers what it reads,
// and each output names a layout.
bool Readable(const sdwhost_rendering *rendering) {
    // The size is checked before the fields it has to cover. A null outputs pointer is accepted
    // only with a count of 0, which is a valid rendering with no outputs.
    if (!rendering || rendering->size < kRenderingBefore ||
        (!rendering->outputs && rendering->output_count != 0))
        return false;
    for (size_t index = 0; index < rendering->output_count; ++index)
        if (!IsLayout(rendering->outputs[index].layout)) return false;
    return true;
}

// The pictures' prefix for a document of this name: its base name without
// its extension, and '-' ("stdin-" for standard input).
std::string PicturePrefixOf(const std::string &name) {
    // For "in/report.tar.gz" the base name is "report.tar.gz", the last dot is at 10, and the
    // prefix is "report.tar-". For ".profile" the dot is at 0 and the name is kept whole, giving
    // ".profile-". A path that ends in a slash has no file name and gives "document-".
    if (name == "-") return "stdin-";
    std::string base = std::filesystem::path(name).filename().string();
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return (base.empty() ? std::string("document") : base) + "-";
}

// Sets up the settings and the listener, calls open at most once, then turns what came back into a
// status and, if asked for, a result. open may throw: the handlers at the end turn exceptions into
// statuses. The entry points pass either events or a rendering, not both.
template <typename Open>
sdwhost_status Convert(Open &&open, const sdwhost_options *given, const sdwhost_events *events,
                       void *user, sdwhost_result **result,
                       const sdwhost_rendering *rendering = nullptr, const char *name = nullptr) {
    if (result) *result = nullptr;
    // Tested before a relay is built on the record and before the document is opened, so a record
    // with size 0 costs nothing but the error.
    if (events && events->size < sizeof(size_t))
        return Stored(SDWHOST_ERROR_INVALID_ARGUMENT, "the events record has no size", result);
    try {
        // Declared at this level so that the default options live as long as the conversion; given
        // and the settings point into them.
        std::optional<sdwhost_options> defaults;
        if (!given) given = &defaults.emplace();
        ConversionSettings settings;
        settings.charset = given->charset.get();
        settings.ownBodyText = given->extended;  // as sdwcat writes it
        settings.readSideStorage = given->extended;
        // Pictures need both extended delivery and a directory. With either missing, the settings
        // keep their own defaults and the prefix isn't worked out.
        if (given->extended && !given->picturesDirectory.empty()) {
            settings.picturesDirectory = given->picturesDirectory;
            settings.picturePrefix = given->picturePrefix;
            // The rendering's file name comes first, then the entry point's name, then "-". So
            // sdwhost_convert_path on "x/memo.sdw" gives "memo-", while sdwhost_convert_memory,
            // which passes neither, gives "stdin-".
            if (given->picturePrefixFromName)
                settings.picturePrefix =
                    PicturePrefixOf(rendering && rendering->file ? rendering->file
                                    : name                       ? name
                                                                 : "-");
        }
        settings.stopEveryParagraph = given->stopEveryParagraph;
        // A charset set in the options rules for the document; only without one are the options'
        // document charsets consulted. The settings keep a pointer to them, so the options must
        // outlive the call to open.
        if (!settings.charset) settings.documentCharsets = &given->DocumentCharsets();
        // relay and render are declared outside the blocks that fill them because
        // settings.listener points at their contents throughout open.
        std::optional<EventRelay> relay;
        if (events) settings.listener = &relay.emplace(*events, user, given->pageStyles);
        std::optional<sdwhost::Rendering> render;
        if (rendering) {
            settings.listener = &render.emplace(
                rendering->outputs, rendering->output_count, RendererSettingsOf(*rendering, *given),
                rendering->keep_texts != 0, KeepsEvents(*rendering));
            // The call trace is recorded only when an output needs it. Recording one sends every
            // character through the slower OnChar, so it shouldn't be switched on for nothing.
            settings.recordTrace = render->WantsTrace();
        }

        // Taken before open and held until this block is left, so it covers the conversion and the
        // callbacks made from it. A nested conversion that asks for another buffer size or
        // delivery is turned down here, before it touches its document.
        FilterSettingsHold hold({given->bufferKib, given->extended});
        if (!hold.Held())
            return Stored(SDWHOST_ERROR_INVALID_ARGUMENT,
                          "a conversion started from a callback must use the same buffer size and "
                          "extended delivery",
                          result);
        ConversionResult converted = open(settings);

        // Worked out while converted is still complete; its charset, warnings and model are moved
        // away further down.
        const sdwhost::DocumentStatus outcome =
            sdwhost::StatusOf(converted, rendering && rendering->from_directory != 0);
        // Called for a failed conversion too, with the error inside converted. It must come before
        // the test of Stopped below, so that a stop asked for while the renderers finish also
        // counts.
        if (render) render->End(converted, outcome);

        sdwhost_status status = SDWHOST_OK;
        std::string message;
        // A stop wins over any error in converted, so a caller who ended the conversion gets
        // SDWHOST_ERROR_STOPPED and not a failure that came along with it.
        if ((relay && relay->Stopped()) || (render && render->Stopped())) {
            status = SDWHOST_ERROR_STOPPED;
            message = "stopped by a callback";
        } else if (converted.error) {
            status = StatusOf(*converted.error);
            message = converted.error->what();
        }
        // Warnings are known only once the conversion is over, so they are relayed here in one go.
        // After a stop the callbacks hear nothing more.
        if (relay && status != SDWHOST_ERROR_STOPPED) relay->Warnings(converted.warnings);
        if (!result) return status;

        // The unique_ptr owns the record until release below. If an allocation in between throws,
        // the half-filled record is freed, *result is still null, and the handler can put an error
        // record there.
        auto stored = std::make_unique<sdwhost_result>();
        stored->status = status;
        stored->message = std::move(message);
        stored->charset = std::move(converted.charset);
        stored->warnings = std::move(converted.warnings);
        stored->readInPart = converted.readInPart;
        stored->markedAsWriter = converted.error && converted.error->MarkedAsWriter();
        // A plain cast, so the enumerators of sdwhost_outcome and DocumentStatus must keep equal
        // values. sdwhost_render_failure casts the other way and relies on the same match.
        stored->outcome = static_cast<sdwhost_outcome>(outcome);
        if (render) stored->tape = render->TakeTape();
        // An empty charset means there is no document to give, and stored->document stays unset.
        // The test doesn't look at the status, so a conversion that ended in an error or a stop
        // can still carry the part that was read.
        if (!stored->charset.empty()) {
            // Dropped before the model is moved into the result, and only from the model: what a
            // listener was told during the conversion isn't affected.
            if (!given->pageStyles) DropPageStyles(converted.model);
            sdwhost_document &document = stored->document.emplace();
            document.model = std::move(converted.model);
            if (render) document.bodyTexts = render->TakeBodyTexts();
        }
        *result = stored.release();
        return status;
    } catch (const std::bad_alloc &) {
        // This handler has to stand before the one for std::exception, which would also catch
        // bad_alloc and report a general failure.
        return Stored(SDWHOST_ERROR_OUT_OF_MEMORY, "out of memory", result);
    } catch (const std::exception &error) {
        return Stored(SDWHOST_ERROR_FAILED, error.what(), result);
    } catch (...) {
        return Stored(SDWHOST_ERROR_FAILED, "unknown failure", result);
    }
}

// Everything the descriptor holds from where it stands; nullopt with errno
// set when a read fails.
std::optional<std::vector<uint8_t>> ReadAll(int fd) {
    // Grows the buffer by one piece, reads into the new tail and cuts it back to what arrived.
    // With full reads, 100000 bytes come as 65536, then 34464, then 0, which ends the loop. A
    // short read isn't taken for the end, so pipes work too.
    std::vector<uint8_t> bytes;
    constexpr size_t kPiece = 1 << 16;
    for (;;) {
        size_t at = bytes.size();
        bytes.resize(at + kPiece);
        ssize_t got = read(fd, bytes.data() + at, kPiece);
        if (got < 0 && errno == EINTR) {
            // The new tail must be cut off before the retry. Otherwise at would move past it and a
            // piece of zeros would stay in the data.
            bytes.resize(at);
            continue;
        }
        if (got < 0) return std::nullopt;
        bytes.resize(at + static_cast<size_t>(got));
        // A read of 0 is the end of the data; the resize just above has already removed the unused
        // tail.
        if (got == 0) return bytes;
    }
}

// Opens the document only to see whether that succeeds. What open produced is dropped, and the
// caller gets a status without a message.
template <typename Open>
sdwhost_status Probe(Open &&open) {
    try {
        open();
        return SDWHOST_OK;
    } catch (const DocumentError &error) {
        return StatusOf(error);
    } catch (const std::bad_alloc &) {
        return SDWHOST_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return SDWHOST_ERROR_FAILED;
    }
}

}  // namespace

}  // namespace sdwhost_lib

using sdwhost_lib::Convert;
using sdwhost_lib::Readable;

namespace sdwhost_lib {

namespace {

// A large file is read through a stream that closes its descriptor: the
// conversion gets a descriptor of its own.
sdwhost_status RenderOwnDescriptor(int fd, const char *name, const sdwhost_options *options,
                                   const sdwhost_rendering *rendering, sdwhost_result **result) {
    // The duplicate shares its file position with fd, so reading through it moves the caller's
    // position as well. It is closed on exec, so a program started meanwhile doesn't inherit it.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        std::string message = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return sdwhost_lib::Stored(SDWHOST_ERROR_READ, message, result);
    }
    // Tells who must close own. Convert can return before it calls open, for instance when the
    // filter settings are held by another conversion, and then the descriptor is still ours. Once
    // the lambda has run, it belongs to ConvertOpenFile, even if that throws; closing it here as
    // well could hit a number already reused.
    bool taken = false;
    sdwhost_status status = Convert(
        [&](const sdwhost::ConversionSettings &settings) {
            taken = true;
            return sdwhost::ConvertOpenFile(own, name, settings);
        },
        options, nullptr, nullptr, result, rendering);
    if (!taken) close(own);
    return status;
}

}  // namespace

sdwhost_status RenderExaminedFile(int fd, const char *name, const struct stat &opened,
                                  const sdwhost_options *options,
                                  const sdwhost_rendering *rendering, sdwhost_result **result) {
    // Convert isn't reached on this path, so *result has to be cleared here; the same goes for the
    // argument checks of the entry points below.
    if (fd < 0 || !name || !Readable(rendering)) {
        if (result) *result = nullptr;
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    }
    // Only a file that ReadsWhole accepts is read through the caller's fd, which isn't closed
    // here. Any other gets a duplicate, because its stream closes the descriptor it reads from.
    if (!sdwhost::OleDocument::ReadsWhole(opened))
        return RenderOwnDescriptor(fd, name, options, rendering, result);
    return Convert(
        [&](const sdwhost::ConversionSettings &settings) {
            return sdwhost::ConvertExaminedFile(fd, name, opened, settings);
        },
        options, nullptr, nullptr, result, rendering);
}

}  // namespace sdwhost_lib

extern "C" {

sdwhost_status sdwhost_convert_path(const char *path, const sdwhost_options *options,
                                    const sdwhost_events *events, void *user,
                                    sdwhost_result **result) {
    if (!path) {
        if (result) *result = nullptr;
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    }
    // The path is passed a second time as the name, from which the pictures' prefix can be made.
    return Convert(
        [&](const sdwhost::ConversionSettings &settings) {
            return sdwhost::ConvertFile(path, settings);
        },
        options, events, user, result, nullptr, path);
}

sdwhost_status sdwhost_convert_memory(const void *bytes, size_t size,
                                      const sdwhost_options *options, const sdwhost_events *events,
                                      void *user, sdwhost_result **result) {
    // A null pointer is fine with size 0 and stands for an empty document; it is left to the
    // conversion to judge that.
    if (!bytes && size != 0) {
        if (result) *result = nullptr;
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    }
    return Convert(
        [&](const sdwhost::ConversionSettings &settings) {
            const uint8_t *from = static_cast<const uint8_t *>(bytes);
            // The bytes are copied, so the conversion works on a vector of its own and leaves the
            // caller's buffer unchanged.
            return sdwhost::ConvertBytes(std::vector<uint8_t>(from, from + size), settings);
        },
        options, events, user, result);
}

// Reads from the descriptor's current position to the end and leaves it open. No name goes along,
// so a pictures' prefix taken from the name is "stdin-".
sdwhost_status sdwhost_convert_fd(int fd, const sdwhost_options *options,
                                  const sdwhost_events *events, void *user,
                                  sdwhost_result **result) {
    // Cleared at once because reading comes before Convert and can fail on its own.
    if (result) *result = nullptr;
    if (fd < 0) return SDWHOST_ERROR_INVALID_ARGUMENT;
    std::optional<std::vector<uint8_t>> bytes;
    // The reading happens outside Convert and its handlers, so running out of memory has to be
    // caught here.
    try {
        bytes = sdwhost_lib::ReadAll(fd);
    } catch (const std::bad_alloc &) {
        return sdwhost_lib::Stored(SDWHOST_ERROR_OUT_OF_MEMORY, "out of memory", result);
    }
    if (!bytes) {
        std::string message = std::string("read error (") + std::strerror(errno) + ")";
        return sdwhost_lib::Stored(SDWHOST_ERROR_READ, message, result);
    }
    return Convert(
        [&](const sdwhost::ConversionSettings &settings) {
            // Moving the bytes out leaves nothing for a second call, which holds because Convert
            // calls open at most once.
            return sdwhost::ConvertBytes(std::move(*bytes), settings);
        },
        options, events, user, result);
}

// The pictures' prefix comes from rendering->file here, since path isn't handed to Convert as a
// name.
sdwhost_status sdwhost_render_path(const char *path, const sdwhost_options *options,
                                   const sdwhost_rendering *rendering, sdwhost_result **result) {
    if (!path || !Readable(rendering)) {
        if (result) *result = nullptr;
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    }
    return Convert(
        [&](const sdwhost::ConversionSettings &settings) {
            return sdwhost::ConvertFile(path, settings);
        },
        options, nullptr, nullptr, result, rendering);
}

sdwhost_status sdwhost_render_file(int fd, const char *name, const sdwhost_options *options,
                                   const sdwhost_rendering *rendering, sdwhost_result **result) {
    if (fd < 0 || !name || !Readable(rendering)) {
        if (result) *result = nullptr;
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    }
    // The file is examined once, here, and read through fd itself when it
    // is read whole.
    struct stat opened {};
    // If fstat fails, the other route still reports it: for a descriptor that isn't open, the
    // duplication fails too and the result carries "cannot open" with the reason.
    if (::fstat(fd, &opened) == 0)
        return sdwhost_lib::RenderExaminedFile(fd, name, opened, options, rendering, result);
    return sdwhost_lib::RenderOwnDescriptor(fd, name, options, rendering, result);
}

sdwhost_status sdwhost_render_memory(const void *bytes, size_t size, const sdwhost_options *options,
                                     const sdwhost_rendering *rendering, sdwhost_result **result) {
    if ((!bytes && size != 0) || !Readable(rendering)) {
        if (result) *result = nullptr;
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    }
    return Convert(
        [&](const sdwhost::ConversionSettings &settings) {
            const uint8_t *from = static_cast<const uint8_t *>(bytes);
            return sdwhost::ConvertBytes(std::vector<uint8_t>(from, from + size), settings);
        },
        options, nullptr, nullptr, result, rendering);
}

// Renders an outcome without opening a document, for a caller whose document failed before a
// conversion could start. The outcome is checked against the known ones first because it is cast
// straight to DocumentStatus.
sdwhost_status sdwhost_render_failure(const sdwhost_rendering *rendering,
                                      const sdwhost_options *options, sdwhost_outcome outcome,
                                      const char *reason, const char *const *warnings,
                                      size_t warning_count) {
    if (!Readable(rendering) || (!warnings && warning_count != 0) ||
        !sdwhost_lib::IsOutcome(outcome))
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    try {
        std::optional<sdwhost_options> defaults;
        if (!options) options = &defaults.emplace();
        // With a count of 0 a null warnings pointer gives an empty range and so no texts. Each
        // entry counted must be a real string, as a std::string is built from it.
        std::vector<std::string> texts(warnings, warnings + warning_count);
        sdwhost::RenderFailure(rendering->outputs, rendering->output_count,
                               sdwhost_lib::RendererSettingsOf(*rendering, *options),
                               static_cast<sdwhost::DocumentStatus>(outcome), reason ? reason : "",
                               texts);
        return SDWHOST_OK;
    } catch (const std::bad_alloc &) {
        // Kept apart from the last handler so that an argument rejected deeper down is reported
        // like one rejected above.
        return SDWHOST_ERROR_OUT_OF_MEMORY;
    } catch (const std::invalid_argument &) {
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    } catch (...) {
        return SDWHOST_ERROR_FAILED;
    }
}

sdwhost_status sdwhost_probe_path(const char *path) {
    if (!path) return SDWHOST_ERROR_INVALID_ARGUMENT;
    // The opened document is a temporary and is gone again before the status is returned.
    return sdwhost_lib::Probe([&] { sdwhost::OleDocument::FromPath(path); });
}

sdwhost_status sdwhost_probe_memory(const void *bytes, size_t size) {
    if (!bytes && size != 0) return SDWHOST_ERROR_INVALID_ARGUMENT;
    return sdwhost_lib::Probe([&] {
        const uint8_t *from = static_cast<const uint8_t *>(bytes);
        sdwhost::OleDocument::FromBytes(std::vector<uint8_t>(from, from + size));
    });
}

// The texts are literals, so the caller must not free them and they stay valid. The return after
// the switch answers for numbers a C caller may pass that are no status.
const char *sdwhost_status_text(sdwhost_status status) {
    switch (status) {
        case SDWHOST_OK:
            return "converted";
        case SDWHOST_ERROR_NOT_COMPOUND_FILE:
            return "not a compound file";
        case SDWHOST_ERROR_NOT_WRITER_DOCUMENT:
            return "not a StarOffice Writer document";
        case SDWHOST_ERROR_DAMAGED_FILE:
            return "damaged file";
        case SDWHOST_ERROR_REFUSED:
            return "refused by the filter";
        case SDWHOST_ERROR_OUT_OF_MEMORY:
            return "out of memory";
        case SDWHOST_ERROR_READ:
            return "read error";
        case SDWHOST_ERROR_INVALID_ARGUMENT:
            return "invalid argument";
        case SDWHOST_ERROR_STOPPED:
            return "stopped by a callback";
        case SDWHOST_ERROR_FAILED:
            return "conversion failed";
    }
    return "unknown status";
}

const char *sdwhost_version(void) { return SDWHOST_VERSION_TEXT; }

}  // extern "C"
