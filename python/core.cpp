// SPDX-License-Identifier: MIT
// sdwfilter._core: converts one document with the host library (sdwhost.h)
// and hands Python what the filter delivered, as plain values (dicts, lists,
// strings). The interpreter lock is released while the document converts,
// so threads convert in parallel; nothing of a conversion is kept after it
// (only the options records for each character set, made once).
#include <pybind11/pybind11.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sdwfilter.h"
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

// What extended delivery adds to the document information.
// A stamp's precise form: {"local", "utc"}, or None.
py::object PreciseStamp(const sdwhost_document *document, const std::string &name) {
    const char *local = sdwhost_document_stamp(document, (name + "Precise").c_str());
    if (!local) return py::none();
    py::dict stamp;
    stamp["local"] = py::str(local);
    stamp["utc"] = Text(sdwhost_document_stamp(document, (name + "Utc").c_str()));
    return stamp;
}

// What the host read of the storage itself, under the names of sdwcat's
// JSON.
py::dict StorageParts(const sdwhost_document *document) {
    py::dict parts;
    py::list pictures;
    for (size_t i = 0, n = sdwhost_document_picture_count(document); i < n; ++i) {
        py::dict picture;
        picture["name"] = Text(sdwhost_document_picture_name(document, i));
        picture["size"] = sdwhost_document_picture_size(document, i);
        picture["container"] = Text(sdwhost_document_picture_container(document, i));
        picture["format"] = Text(sdwhost_document_picture_format(document, i));
        picture["offset"] = sdwhost_document_picture_image_offset(document, i);
        pictures.append(picture);
    }
    parts["pictures"] = pictures;
    py::dict stamps;
    stamps["creation"] = PreciseStamp(document, "creationStamp");
    stamps["change"] = PreciseStamp(document, "changeStamp");
    stamps["print"] = PreciseStamp(document, "printStamp");
    parts["stamps"] = stamps;
    py::dict summary;
    for (size_t i = 0, n = sdwhost_document_summary_item_count(document); i < n; ++i)
        summary[Text(sdwhost_document_summary_item_name(document, i))] =
            Text(sdwhost_document_summary_item_value(document, i));
    parts["summaryInformation"] = summary;
    return parts;
}

py::dict Metadata(const sdwhost_document *document) {
    py::dict metadata;
    // The host library's names, and those of the JSON's parts made from them.
    const struct {
        const char *host, *model;
    } parts[] = {{"creationStamp", "creationDate"},
                 {"changeStamp", "changeDate"},
                 {"printStamp", "printDate"},
                 {"printAuthor", "printedBy"},
                 {"editingDuration", "editingDuration"},
                 {"templateName", "templateName"},
                 {"templateFile", "templateFile"},
                 {"templateStamp", "templateDate"}};
    for (const auto &part : parts)
        metadata[part.model] = Text(sdwhost_document_metadata(document, part.host));
    py::list fields;
    for (size_t i = 0, n = sdwhost_document_user_field_count(document); i < n; ++i) {
        size_t length = 0;
        const char *value = sdwhost_document_user_field_value(document, i, &length);
        fields.append(py::make_tuple(Text(sdwhost_document_user_field_name(document, i)),
                                     Text(value, length)));
    }
    metadata["userFields"] = fields;
    return metadata;
}

// What the events hand over of the body while it is read: its paragraphs,
// the paragraphs of its spans (by tag id) and the order of it all, which the
// text of extended delivery follows. Collected without the interpreter lock.
struct BodyEvents {
    enum Kind : uint8_t { kParagraph = 0, kSpanBegins = 1, kSpanParagraph = 2 };
    struct Event {
        Kind kind;
        uint32_t tag;
    };
    std::vector<std::string> paragraphs;
    std::map<uint32_t, std::vector<std::string>> spanParagraphs;
    std::vector<Event> order;

    static int Paragraph(void *user, sdwhost_part part, const char *text, size_t length) {
        if (part != SDWHOST_PART_BODY) return 0;  // page-style text stays in the model
        auto *events = static_cast<BodyEvents *>(user);
        events->paragraphs.emplace_back(text, length);
        events->order.push_back({kParagraph, 0});
        return 0;
    }
    static int SpanBegins(void *user, const sdwhost_span *span) {
        if (sdwhost_span_part(span) != SDWHOST_PART_BODY) return 0;
        static_cast<BodyEvents *>(user)->order.push_back({kSpanBegins, sdwhost_span_tag_id(span)});
        return 0;
    }
    static int SpanParagraph(void *user, const sdwhost_span *span, const char *text,
                             size_t length) {
        if (sdwhost_span_part(span) != SDWHOST_PART_BODY) return 0;
        auto *events = static_cast<BodyEvents *>(user);
        uint32_t tag = sdwhost_span_tag_id(span);
        events->spanParagraphs[tag].emplace_back(text, length);
        events->order.push_back({kSpanParagraph, tag});
        return 0;
    }

    static sdwhost_events Callbacks() {
        sdwhost_events callbacks{};
        callbacks.size = sizeof callbacks;
        callbacks.paragraph = Paragraph;
        callbacks.span_begin = SpanBegins;
        callbacks.span_paragraph = SpanParagraph;
        return callbacks;
    }
};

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

// A comment's author and date, each a string or None; None for any other
// span.
py::object Comment(const sdwhost_span *span) {
    const char *author = sdwhost_span_comment_author(span);
    const char *date = sdwhost_span_comment_date(span);
    if (sdwhost_span_object_kind(span) != VW_OBJECT_COMMENT) return py::none();
    py::dict comment;
    comment["author"] = author ? py::object(py::str(author)) : py::none();
    comment["date"] = date ? py::object(py::str(date)) : py::none();
    return comment;
}

py::list Spans(const sdwhost_document *document, const BodyEvents &body) {
    py::list spans;
    for (size_t i = 0, n = sdwhost_document_span_count(document); i < n; ++i) {
        const sdwhost_span *span = sdwhost_document_span(document, i);
        py::dict item;
        item["tag"] = sdwhost_span_tag_id(span);
        item["part"] = sdwhost_span_part(span) == SDWHOST_PART_BODY ? "body" : "pageStyles";
        item["object"] = Owner(span);
        uint32_t reference = sdwhost_span_reference_kind(span);
        item["reference"] = reference ? py::object(py::int_(reference)) : py::none();
        item["closedByHost"] = py::bool_(sdwhost_span_closed_by_host(span) != 0);
        uint64_t paragraph = 0, offset = 0;
        item["anchor"] = sdwhost_span_anchor(span, &paragraph, &offset)
                             ? py::object(py::make_tuple(paragraph, offset))
                             : py::none();
        item["comment"] = Comment(span);
        py::list paragraphs = Texts(
            sdwhost_span_paragraph_count(span),
            [&](size_t at, size_t *length) { return sdwhost_span_paragraph(span, at, length); });
        if (auto found = body.spanParagraphs.find(sdwhost_span_tag_id(span));
            found != body.spanParagraphs.end())
            for (const std::string &text : found->second) paragraphs.append(py::str(text));
        item["paragraphs"] = paragraphs;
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

py::list Order(const BodyEvents &body) {
    py::list order;
    for (const BodyEvents::Event &event : body.order)
        order.append(py::make_tuple(static_cast<int>(event.kind), event.tag));
    return order;
}

py::dict Model(const sdwhost_result *result, const BodyEvents &body, bool extended) {
    const sdwhost_document *document = sdwhost_result_document(result);
    py::dict model;
    model["properties"] = Properties(document);
    model["versions"] = Versions(document);
    model["statistics"] = py::make_tuple(Text(sdwhost_document_pages(document)),
                                         Text(sdwhost_document_words(document)),
                                         Text(sdwhost_document_characters(document)));
    // Paragraphs delivered before the body began are in the model; the body's
    // came as events.
    py::list paragraphs =
        Texts(sdwhost_document_paragraph_count(document), [&](size_t at, size_t *length) {
            return sdwhost_document_paragraph(document, at, length);
        });
    for (const std::string &text : body.paragraphs) paragraphs.append(py::str(text));
    model["paragraphs"] = paragraphs;
    model["pageStyleParagraphs"] = Texts(
        sdwhost_document_page_style_paragraph_count(document), [&](size_t at, size_t *length) {
            return sdwhost_document_page_style_paragraph(document, at, length);
        });
    model["spans"] = Spans(document, body);
    model["metadata"] = extended ? py::object(Metadata(document)) : py::none();
    model["storage"] = extended ? py::object(StorageParts(document)) : py::none();
    model["order"] = Order(body);
    model["characters"] = sdwhost_document_character_count(document);
    return model;
}

OptionsPtr MakeOptions(const std::string &charset, bool extended) {
    OptionsPtr options(sdwhost_options_new());
    if (!options) throw std::bad_alloc();
    if (sdwhost_options_set_charset(options.get(), charset.c_str()) != SDWHOST_OK)
        throw py::value_error("unknown character set: " + charset);
    sdwhost_options_set_extended(options.get(), extended ? 1 : 0);
    return options;
}

// Options records once made, by charset and extended delivery: making one
// builds the decoding tables of the character sets (with iconv), which
// costs more than converting a small document. A record is never changed
// once made, and the library lets threads share it.
class OptionsCache {
public:
    std::shared_ptr<const sdwhost_options> For(const std::string &charset, bool extended) {
        std::lock_guard lock(mutex_);
        auto found = made_.find({charset, extended});
        if (found != made_.end()) return found->second;
        std::shared_ptr<const sdwhost_options> options(MakeOptions(charset, extended).release(),
                                                       OptionsFree());
        if (made_.size() < kMaxKept) made_.emplace(std::make_pair(charset, extended), options);
        return options;
    }

private:
    static constexpr size_t kMaxKept = 32;
    std::mutex mutex_;
    std::map<std::pair<std::string, bool>, std::shared_ptr<const sdwhost_options>> made_;
};

OptionsCache &Options() {
    static OptionsCache *cache = new OptionsCache;  // left to the process's end
    return *cache;
}

// convert(path, data, charset, extended) -> dict: path (bytes, the file
// system's form) or data (a buffer) is the document; charset an iconv name
// or "auto". The dict holds the model with "error" None, or "error" set to
// (kind, cause) when the document was not converted; "warnings", "charset",
// "readInPart" and "markedAsWriter" in both cases.
py::dict Convert(const py::object &path, const py::object &data, const std::string &charset,
                 bool extended) {
    std::shared_ptr<const sdwhost_options> options = Options().For(charset, extended);
    BodyEvents body;
    const sdwhost_events callbacks = BodyEvents::Callbacks();
    sdwhost_result *converted = nullptr;
    if (!path.is_none()) {
        std::string name = py::cast<std::string>(py::bytes(path));
        py::gil_scoped_release unlocked;
        sdwhost_convert_path(name.c_str(), options.get(), &callbacks, &body, &converted);
    } else {
        py::buffer_info buffer = py::buffer(data).request();
        if (!PyBuffer_IsContiguous(buffer.view(), 'C'))
            throw py::type_error("the document's buffer must be contiguous");
        const size_t size = static_cast<size_t>(buffer.size * buffer.itemsize);
        py::gil_scoped_release unlocked;
        sdwhost_convert_memory(buffer.ptr, size, options.get(), &callbacks, &body, &converted);
    }
    ResultPtr result(converted);
    if (!result) throw std::bad_alloc();

    sdwhost_status status = sdwhost_result_status(result.get());
    py::dict document;
    if (status == SDWHOST_OK) {
        document = Model(result.get(), body, extended);
        document["error"] = py::none();
    } else {
        document["error"] =
            py::make_tuple(FailureKind(status), Text(sdwhost_result_message(result.get())));
    }
    document["readInPart"] = py::bool_(sdwhost_result_read_in_part(result.get()) != 0);
    document["markedAsWriter"] = py::bool_(sdwhost_result_marked_as_writer(result.get()) != 0);
    document["warnings"] = Warnings(result.get());
    document["charset"] = Text(sdwhost_result_charset(result.get()));
    return document;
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

PYBIND11_MODULE(_core, module) {
    module.doc() = "The converter behind sdwfilter: one document at a time, no state kept.";
    module.def("convert", &Convert, py::arg("path"), py::arg("data"), py::arg("charset"),
               py::arg("extended"));
    module.def("is_document", &IsDocument, py::arg("path"), py::arg("data"));
    module.def(
        "check_charset", [](const std::string &charset) { MakeOptions(charset, false); },
        py::arg("charset"), "Raises ValueError for a character set the host does not know.");
    module.attr("host_version") = sdwhost_version();
    // The property tag ids the metadata object is made from.
    module.attr("PROP_TITLE") = VW_PROP_TITLE;
    module.attr("PROP_SUBJECT") = VW_PROP_SUBJECT;
    module.attr("PROP_COMMENT") = VW_PROP_COMMENT;
    module.attr("PROP_KEYWORDS") = VW_PROP_KEYWORDS;
    module.attr("PROP_CREATION_AUTHOR") = VW_PROP_CREATION_AUTHOR;
    module.attr("PROP_CHANGE_AUTHOR") = VW_PROP_CHANGE_AUTHOR;
    module.attr("PROP_REVISION") = VW_PROP_REVISION;
#ifdef VW_OBJECT_COMMENT
    module.attr("OBJECT_COMMENT") = VW_OBJECT_COMMENT;
#endif
#ifdef VW_OBJECT_TEXT_FRAME
    module.attr("OBJECT_TEXT_FRAME") = VW_OBJECT_TEXT_FRAME;
#endif
}
