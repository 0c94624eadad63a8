// SPDX-License-Identifier: MIT
// sdwfilter._core: converts one document with the host library (sdwhost.h)
// and holds what the host gave: its result (the model, and the order of the
// conversion's events, from which the library writes the text layout when
// it is asked for) and the document's JSON as the library renders it, made
// into Python values (dicts, lists, strings) only when asked. The interpreter lock is released
// while the document converts, so threads convert in parallel; nothing is shared between
// conversions (but the options records for each character set, made once).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "python/batch.h"
#include "python/utf8_str.h"
#include "python/walk.h"
#include "sdwhost.h"

namespace py = pybind11;

namespace {

struct OptionsFree {
    void operator()(sdwhost_options *options) const { sdwhost_options_free(options); }
};
struct ResultFree {
    void operator()(sdwhost_result *result) const { sdwhost_result_free(result); }
};
using OptionsPtr = std::unique_ptr<sdwhost_options, OptionsFree>;
using ResultPtr = std::unique_ptr<sdwhost_result, ResultFree>;

// What a failed conversion is, as the Python package names it.
const char *FailureKind(sdwhost_status status) {
    switch (status) {
        case SDWHOST_ERROR_READ:
            return "unreadable";
        case SDWHOST_ERROR_NOT_COMPOUND_FILE:
        case SDWHOST_ERROR_NOT_WRITER_DOCUMENT:
            return "not-a-document";
        case SDWHOST_ERROR_DAMAGED_FILE:
            return "damaged";
        case SDWHOST_ERROR_REFUSED:
            return "refused";
        case SDWHOST_ERROR_OUT_OF_MEMORY:
            return "out-of-memory";
        default:
            return "host";
    }
}

// A text of the library (UTF-8, perhaps holding a NUL), or None for NULL.
py::object Text(const char *text, size_t length) {
    if (!text) return py::none();
    return py::str(text, length);
}

py::object Text(const char *text) { return text ? py::str(text) : py::object(py::none()); }

template <typename Count, typename At>
py::list Texts(Count count, At at) {
    py::list texts;
    for (size_t index = 0; index < count; ++index) {
        size_t length = 0;
        const char *text = at(index, &length);
        texts.append(Text(text, length));
    }
    return texts;
}

py::list Properties(const sdwhost_document *document) {
    py::list properties;
    for (size_t i = 0, n = sdwhost_document_property_count(document); i < n; ++i) {
        size_t length = 0;
        const char *value = sdwhost_document_property_value(document, i, &length);
        properties.append(py::make_tuple(sdwhost_document_property_id(document, i),
                                         Text(sdwhost_document_property_name(document, i)),
                                         Text(value, length)));
    }
    return properties;
}

py::list Versions(const sdwhost_document *document) {
    py::list versions;
    for (size_t i = 0, n = sdwhost_document_version_count(document); i < n; ++i)
        versions.append(py::make_tuple(Text(sdwhost_document_version_text(document, i)),
                                       Text(sdwhost_document_version_comment(document, i)),
                                       Text(sdwhost_document_version_date(document, i)),
                                       Text(sdwhost_document_version_author(document, i)),
                                       Text(sdwhost_document_version_date_time(document, i))));
    return versions;
}

py::object Owner(const sdwhost_span *span) {
    if (!sdwhost_span_has_object(span)) return py::none();
    py::dict object;
    object["id"] = sdwhost_span_object_id(span);
    object["kind"] = sdwhost_span_object_kind(span);
    py::list info;
    for (size_t field = 0; field < SDWHOST_OBJECT_FIELDS; ++field)
        info.append(sdwhost_span_object_field(span, field));
    object["info"] = info;
    return object;
}

py::list Spans(const sdwhost_document *document) {
    py::list spans;
    for (size_t i = 0, n = sdwhost_document_span_count(document); i < n; ++i) {
        const sdwhost_span *span = sdwhost_document_span(document, i);
        py::dict item;
        item["tag"] = sdwhost_span_tag_id(span);
        item["type"] = sdwhost_span_type(span);
        item["part"] = sdwhost_span_part(span) == SDWHOST_PART_BODY ? "body" : "pageStyles";
        item["object"] = Owner(span);
        uint32_t reference = sdwhost_span_reference_kind(span);
        item["reference"] = reference ? py::object(py::int_(reference)) : py::none();
        item["closedByHost"] = py::bool_(sdwhost_span_closed_by_host(span) != 0);
        uint64_t paragraph = 0, offset = 0;
        item["anchor"] = sdwhost_span_anchor(span, &paragraph, &offset)
                             ? py::object(py::make_tuple(paragraph, offset))
                             : py::none();
        item["paragraphs"] = Texts(
            sdwhost_span_paragraph_count(span),
            [&](size_t at, size_t *length) { return sdwhost_span_paragraph(span, at, length); });
        spans.append(item);
    }
    return spans;
}

py::list Warnings(const sdwhost_result *result) {
    py::list warnings;
    for (size_t i = 0, n = sdwhost_result_warning_count(result); i < n; ++i)
        warnings.append(Text(sdwhost_result_warning(result, i)));
    return warnings;
}

OptionsPtr MakeOptions(const std::string &charset, bool extended, bool pageStyles) {
    OptionsPtr options(sdwhost_options_new());
    if (!options) throw std::bad_alloc();
    if (sdwhost_options_set_charset(options.get(), charset.c_str()) != SDWHOST_OK)
        throw py::value_error("unknown character set: " + charset);
    sdwhost_options_set_extended(options.get(), extended ? 1 : 0);
    sdwhost_options_set_page_styles(options.get(), pageStyles ? 1 : 0);
    return options;
}

// Options records once made, by charset, extended delivery and page styles:
// making one builds the decoding tables of the character sets (with iconv),
// which costs more than converting a small document. A record is never
// changed once made, and the library lets threads share it.
class OptionsCache {
public:
    using Key = std::tuple<std::string, bool, bool>;

    std::shared_ptr<const sdwhost_options> For(const std::string &charset, bool extended,
                                               bool pageStyles) {
        std::lock_guard lock(mutex_);
        const Key key{charset, extended, pageStyles};
        auto found = made_.find(key);
        if (found != made_.end()) return found->second;
        std::shared_ptr<const sdwhost_options> options(
            MakeOptions(charset, extended, pageStyles).release(), OptionsFree());
        if (made_.size() < kMaxKept) made_.emplace(key, options);
        return options;
    }

private:
    static constexpr size_t kMaxKept = 32;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const sdwhost_options>> made_;
};

OptionsCache &Options() {
    static OptionsCache *cache = new OptionsCache;  // left to the process's end
    return *cache;
}

int AppendTo(void *user, const char *bytes, size_t length) {
    static_cast<std::string *>(user)->append(bytes, length);
    return 0;
}

// One conversion as the host left it: its result (the model, the texts
// kept, the order of its events), and its JSON line as the host's renderer
// wrote it. Python values are built only when an accessor asks for them;
// the text layout is written from the result the first time it is asked
// for (most callers never ask: it is not rendered for them).
struct Converted {
    ResultPtr result;
    // sdwcat --format jsonl (with the newline), until Python asks for it:
    // then it is held as str alone.
    std::string json;
    py::object jsonLine;
    py::object textString;

    const sdwhost_document *Document() const { return sdwhost_result_document(result.get()); }
};

// An OSError for the file system's error number, naming the file.
[[noreturn]] void RaiseOsError(int error, const std::string &name) {
    PyObject *filename =
        PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
    if (!filename) throw py::error_already_set();
    errno = error;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename);
    Py_DECREF(filename);
    throw py::error_already_set();
}

// Converts the file at path, read once through its own descriptor. A file
// that cannot be opened raises the OSError open gives (without waiting for a
// FIFO's writer), a directory IsADirectoryError; a FIFO or a device is
// converted through its path, as the host reads streams.
sdwhost_result *RenderPath(const std::string &path, const std::string &name,
                           const sdwhost_options *options, const sdwhost_rendering &rendering) {
    sdwhost_result *converted = nullptr;
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseOsError(errno, name);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        RaiseOsError(error, name);
    }
    if (S_ISDIR(opened.st_mode)) {
        ::close(fd);
        RaiseOsError(EISDIR, name);
    }
    {
        py::gil_scoped_release unlocked;
        if (S_ISREG(opened.st_mode)) {
            sdwhost_render_file(fd, path.c_str(), options, &rendering, &converted);
            ::close(fd);
        } else {
            ::close(fd);
            sdwhost_render_path(path.c_str(), options, &rendering, &converted);
        }
    }
    return converted;
}

// Renders the document at path (bytes, the file system's form) or in data
// (a buffer) into the outputs, the interpreter lock released meanwhile.
ResultPtr Render(const py::object &path, const py::object &data, const std::string &name,
                 const sdwhost_options *options, const sdwhost_rendering &rendering) {
    sdwhost_result *converted = nullptr;
    if (!path.is_none()) {
        converted = RenderPath(py::cast<std::string>(py::bytes(path)), name, options, rendering);
    } else {
        py::buffer_info buffer = py::buffer(data).request();
        if (!PyBuffer_IsContiguous(buffer.view(), 'C'))
            throw py::type_error("the document's buffer must be contiguous");
        const size_t size = static_cast<size_t>(buffer.size * buffer.itemsize);
        py::gil_scoped_release unlocked;
        sdwhost_render_memory(buffer.ptr, size, options, &rendering, &converted);
    }
    ResultPtr result(converted);
    if (!result) throw std::bad_alloc();
    return result;
}

// A text the library wrote, as str; bytes that are not UTF-8 (none: the
// layouts are UTF-8) would be kept as surrogate escapes.
py::str Written(const char *text, size_t length) {
    PyObject *decoded = sdwpython::Utf8Str(text, length);
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

// convert(path, data, name, charset, extended, page_styles) -> Converted:
// path (bytes, the file system's form) or data (a buffer) is the document,
// name (bytes or None) what its JSON and its OSError call it; charset an
// iconv name or "auto". A path that cannot be opened raises OSError.
std::unique_ptr<Converted> Convert(const py::object &path, const py::object &data,
                                   const py::object &name, const std::string &charset,
                                   bool extended, bool pageStyles) {
    std::shared_ptr<const sdwhost_options> options = Options().For(charset, extended, pageStyles);
    const std::string file =
        name.is_none() ? std::string("-") : py::cast<std::string>(py::bytes(name));
    auto converted = std::make_unique<Converted>();
    // Room for a typical document's JSON, so that it rarely grows.
    converted->json.reserve(16 << 10);
    const sdwhost_output outputs[] = {{SDWHOST_LAYOUT_JSONL, AppendTo, &converted->json}};
    sdwhost_rendering rendering{};
    rendering.size = sizeof rendering;
    rendering.file = file.c_str();
    rendering.keep_texts = 1;
    rendering.keep_events = 1;
    rendering.outputs = outputs;
    rendering.output_count = 1;
    converted->result = Render(path, data, file, options.get(), rendering);
    // A small document's JSON gives back the room when it took less than
    // half of it (copying the others' to fit would cost more than it keeps).
    if (converted->json.size() < converted->json.capacity() / 2) converted->json.shrink_to_fit();
    return converted;
}

py::object Failure(const Converted &converted);

// convert_file(path, charset, extended, page_styles) -> (Converted, failure):
// the common case of convert, a path given as str (made the file system's
// bytes as os.fsencode makes them, and named so in the JSON), in one call;
// failure as Converted.failure gives it.
py::tuple ConvertFile(const py::str &path, const std::string &charset, bool extended,
                      bool pageStyles) {
    PyObject *encoded = PyUnicode_EncodeFSDefault(path.ptr());
    if (!encoded) throw py::error_already_set();
    const py::bytes file = py::reinterpret_steal<py::bytes>(encoded);
    std::unique_ptr<Converted> converted =
        Convert(file, py::none(), file, charset, extended, pageStyles);
    py::object failure = Failure(*converted);
    return py::make_tuple(py::cast(std::move(converted)), std::move(failure));
}

// What a failed conversion is: (kind, cause), or None for one converted.
py::object Failure(const Converted &converted) {
    const sdwhost_status status = sdwhost_result_status(converted.result.get());
    if (status == SDWHOST_OK) return py::none();
    return py::make_tuple(FailureKind(status),
                          Text(sdwhost_result_message(converted.result.get())));
}

// The document's JSON line without its newline, made once.
py::object JsonLine(Converted &converted) {
    if (!converted.jsonLine) {
        std::string &json = converted.json;
        const size_t length = !json.empty() && json.back() == '\n' ? json.size() - 1 : json.size();
        converted.jsonLine = Written(json.data(), length);
        std::string().swap(json);
    }
    return converted.jsonLine;
}

// The document's text (sdwcat --format text), written from the result the
// first time it is asked for, and kept.
py::object TextString(Converted &converted) {
    if (!converted.textString) {
        std::string text;
        sdwhost_status status;
        {
            py::gil_scoped_release unlocked;
            status =
                sdwhost_result_render(converted.result.get(), SDWHOST_LAYOUT_TEXT, AppendTo, &text);
        }
        if (status == SDWHOST_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();
        if (status != SDWHOST_OK) throw std::runtime_error("the text layout could not be written");
        converted.textString = Written(text.data(), text.size());
    }
    return converted.textString;
}

void DefineConverted(py::module_ &module) {
    py::class_<Converted>(module, "Converted")
        .def_property_readonly("failure", &Failure)
        .def_property_readonly(
            "status",
            [](const Converted &c) {
                return sdwhost_outcome_name(sdwhost_result_outcome(c.result.get()));
            })
        .def_property_readonly(
            "read_in_part",
            [](const Converted &c) { return sdwhost_result_read_in_part(c.result.get()) != 0; })
        .def_property_readonly(
            "marked_as_writer",
            [](const Converted &c) { return sdwhost_result_marked_as_writer(c.result.get()) != 0; })
        .def_property_readonly(
            "charset",
            [](const Converted &c) { return Text(sdwhost_result_charset(c.result.get())); })
        .def_property_readonly(
            "warning_count",
            [](const Converted &c) { return sdwhost_result_warning_count(c.result.get()); })
        .def("warnings", [](const Converted &c) { return Warnings(c.result.get()); })
        .def("json", &JsonLine)
        .def("text", &TextString)
        .def("properties", [](const Converted &c) { return Properties(c.Document()); })
        .def("versions", [](const Converted &c) { return Versions(c.Document()); })
        .def("statistics",
             [](const Converted &c) {
                 const sdwhost_document *document = c.Document();
                 return py::make_tuple(Text(sdwhost_document_pages(document)),
                                       Text(sdwhost_document_words(document)),
                                       Text(sdwhost_document_characters(document)));
             })
        .def("paragraphs",
             [](const Converted &c) {
                 const sdwhost_document *document = c.Document();
                 return Texts(sdwhost_document_paragraph_count(document),
                              [&](size_t at, size_t *length) {
                                  return sdwhost_document_paragraph(document, at, length);
                              });
             })
        .def("page_style_paragraphs",
             [](const Converted &c) {
                 const sdwhost_document *document = c.Document();
                 return Texts(sdwhost_document_page_style_paragraph_count(document),
                              [&](size_t at, size_t *length) {
                                  return sdwhost_document_page_style_paragraph(document, at,
                                                                               length);
                              });
             })
        .def_property_readonly(
            "paragraph_count",
            [](const Converted &c) { return sdwhost_document_paragraph_count(c.Document()); })
        .def_property_readonly(
            "span_count",
            [](const Converted &c) { return sdwhost_document_span_count(c.Document()); })
        .def("spans", [](const Converted &c) { return Spans(c.Document()); });
}

// is_problem(status) -> bool: the status counts against a run (exit 1).
bool IsProblem(const std::string &status) {
    const int outcome = sdwhost_outcome_of_name(status.c_str());
    if (outcome < 0) throw py::value_error("unknown status: " + status);
    return sdwhost_outcome_is_problem(static_cast<sdwhost_outcome>(outcome)) != 0;
}

// is_document(path, data) -> bool: an OLE2 storage holding the Writer body stream.
bool IsDocument(const py::object &path, const py::object &data) {
    if (!path.is_none()) {
        std::string name = py::cast<std::string>(py::bytes(path));
        py::gil_scoped_release unlocked;
        return sdwhost_probe_path(name.c_str()) == SDWHOST_OK;
    }
    py::buffer_info buffer = py::buffer(data).request();
    if (!PyBuffer_IsContiguous(buffer.view(), 'C'))
        throw py::type_error("the document's buffer must be contiguous");
    const size_t size = static_cast<size_t>(buffer.size * buffer.itemsize);
    py::gil_scoped_release unlocked;
    return sdwhost_probe_memory(buffer.ptr, size) == SDWHOST_OK;
}

}  // namespace

std::shared_ptr<const sdwhost_options> sdwpython::HostOptions(const std::string &charset,
                                                              bool extended, bool pageStyles) {
    return Options().For(charset, extended, pageStyles);
}

PYBIND11_MODULE(_core, module) {
    module.doc() = "The converter behind sdwfilter: one document at a time, no state kept.";
    DefineConverted(module);
    module.def("convert", &Convert, py::arg("path"), py::arg("data"), py::arg("name"),
               py::arg("charset"), py::arg("extended"), py::arg("page_styles"));
    module.def("convert_file", &ConvertFile, py::arg("path"), py::arg("charset"),
               py::arg("extended"), py::arg("page_styles"));
    module.def("is_problem", &IsProblem, py::arg("status"));
    module.def("is_document", &IsDocument, py::arg("path"), py::arg("data"));
    module.def(
        "check_charset", [](const std::string &charset) { MakeOptions(charset, false, true); },
        py::arg("charset"), "Raises ValueError for a character set the host does not know.");
    module.def(
        "_str_of_utf8",
        [](const py::bytes &text) {
            const std::string_view bytes(text);
            return Written(bytes.data(), bytes.size());
        },
        py::arg("text"),
        "The str the module makes of a text the host wrote: bytes.decode('utf-8', "
        "'surrogateescape').");
    module.attr("host_version") = sdwhost_version();
    sdwpython::DefineBatch(module);
    sdwpython::DefineWalk(module);
}
