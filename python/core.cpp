// sdwfilter._core: converts one document with the host library and hands
// Python what the filter delivered, as plain values (dicts, lists, strings).
// The interpreter lock is released while the document converts, so threads
// convert in parallel; nothing is kept from one call to the next.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/conversion.h"
#include "host/ole_document.h"
#include "sdwfilter.h"

namespace py = pybind11;

namespace {

// What a failed conversion is, as the Python package names it.
const char *FailureKind(sdwhost::ProblemKind kind) {
    switch (kind) {
    case sdwhost::ProblemKind::Missing: return "unreadable";
    case sdwhost::ProblemKind::NotOle2:
    case sdwhost::ProblemKind::NotWriter: return "not-a-document";
    case sdwhost::ProblemKind::DamagedOle2: return "damaged";
    case sdwhost::ProblemKind::Refused: return "refused";
    case sdwhost::ProblemKind::HostFailure: break;
    }
    return "host";
}

py::object OptionalText(const std::optional<std::string> &text) {
    if (!text) return py::none();
    return py::str(*text);
}

py::list Texts(const std::vector<std::string> &texts) {
    py::list list;
    for (const std::string &text : texts) list.append(py::str(text));
    return list;
}

py::list Properties(const sdwhost::DocumentModel &model) {
    py::list properties;
    for (const sdwhost::Property &property : model.properties)
        properties.append(py::make_tuple(property.id, property.name, py::str(property.value)));
    return properties;
}

py::list Versions(const sdwhost::DocumentModel &model) {
    py::list versions;
    for (const sdwhost::Version &version : model.versions)
        versions.append(py::make_tuple(OptionalText(version.text), OptionalText(version.comment),
                                       OptionalText(version.date)));
    return versions;
}

py::object Owner(const std::optional<sdwhost::OwnerObject> &owner) {
    if (!owner) return py::none();
    py::dict object;
    object["id"] = owner->id;
    object["kind"] = owner->kind;
    py::list info;
    for (int32_t field : owner->info) info.append(field);
    object["info"] = info;
    return object;
}

py::list Spans(const sdwhost::DocumentModel &model) {
    py::list spans;
    for (const sdwhost::Span &span : model.spans) {
        py::dict item;
        item["tag"] = span.tagId;
        item["part"] = span.part == sdwhost::DocumentPart::Body ? "body" : "pageStyles";
        item["object"] = Owner(span.owner);
        item["reference"] = span.referenceKind ? py::object(py::int_(*span.referenceKind)) : py::none();
        item["closedByHost"] = span.closedByHost;
        item["paragraphs"] = Texts(span.paragraphs);
        spans.append(item);
    }
    return spans;
}

py::dict Model(const sdwhost::ConversionResult &result) {
    const sdwhost::DocumentModel &model = result.model;
    py::dict document;
    document["properties"] = Properties(model);
    document["versions"] = Versions(model);
    document["statistics"] = py::make_tuple(OptionalText(model.statistics.pages),
                                            OptionalText(model.statistics.words),
                                            OptionalText(model.statistics.characters));
    document["paragraphs"] = Texts(model.paragraphs);
    document["pageStyleParagraphs"] = Texts(model.pageStyleParagraphs);
    document["spans"] = Spans(model);
    document["warnings"] = Texts(result.warnings);
    document["charset"] = result.charset;
    document["characters"] = model.characters;
    return document;
}

// The document's source: a path, or the bytes of a buffer.
struct Source {
    std::optional<std::string> path;
    std::vector<uint8_t> bytes;
};

Source SourceOf(const py::object &path, const py::object &data) {
    Source source;
    if (!path.is_none()) {
        source.path = py::cast<std::string>(py::bytes(path));
        return source;
    }
    py::buffer_info buffer = py::buffer(data).request();
    const auto *start = static_cast<const uint8_t *>(buffer.ptr);
    source.bytes.assign(start, start + buffer.size * buffer.itemsize);
    return source;
}

// convert(path, data, charset) -> dict: path (bytes, the file system's form)
// or data (a buffer) is the document; charset an iconv name or "auto".
// The dict holds the model, or "error": (kind, cause) when it failed.
py::dict Convert(const py::object &path, const py::object &data, const std::string &charsetName) {
    Source source = SourceOf(path, data);
    sdwhost::ConversionResult result;
    std::optional<std::string> badCharset;
    {
        py::gil_scoped_release unlocked;
        std::optional<sdwhost::Charset> charset;
        std::optional<sdwhost::DocumentCharsets> documentCharsets;
        try {
            if (charsetName == "auto") documentCharsets.emplace();
            else charset.emplace(charsetName);
        } catch (const std::invalid_argument &error) {
            badCharset = error.what();
        }
        sdwhost::ConversionSettings settings;
        settings.charset = charset ? &*charset : nullptr;
        settings.documentCharsets = documentCharsets ? &*documentCharsets : nullptr;
        if (!badCharset)
            result = source.path ? sdwhost::ConvertFile(*source.path, settings)
                                 : sdwhost::ConvertBytes(std::move(source.bytes), settings);
    }
    if (badCharset) throw py::value_error(*badCharset);
    if (result.error) {
        py::dict failed;
        failed["error"] = py::make_tuple(FailureKind(result.error->Kind()), py::str(result.error->what()));
        failed["warnings"] = Texts(result.warnings);
        return failed;
    }
    py::dict document = Model(result);
    document["error"] = py::none();
    return document;
}

// is_document(path, data) -> bool: an OLE2 storage holding the Writer body stream.
bool IsDocument(const py::object &path, const py::object &data) {
    Source source = SourceOf(path, data);
    py::gil_scoped_release unlocked;
    try {
        if (source.path) sdwhost::OleDocument::FromPath(*source.path);
        else sdwhost::OleDocument::FromBytes(std::move(source.bytes));
        return true;
    } catch (const sdwhost::DocumentError &) {
        return false;
    }
}

}  // namespace

PYBIND11_MODULE(_core, module) {
    module.doc() = "The converter behind sdwfilter: one document at a time, no state kept.";
    module.def("convert", &Convert, py::arg("path"), py::arg("data"), py::arg("charset"));
    module.def("is_document", &IsDocument, py::arg("path"), py::arg("data"));
}
