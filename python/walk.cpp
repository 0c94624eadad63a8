// SPDX-License-Identifier: MIT
// sdwfilter._core's input walk: the host library's (sdwhost_walk_*), the
// one a batch makes, handed over to Python a few inputs at a time with the
// interpreter lock released while the walk searches (a list's writer may
// be slow).
//
//   Walk(paths, files_from, separator, excluded).take(count) -> the next
//   inputs as tuples (name, path, from_directory, folder, status, reason,
//   unsearchable, size, mtime_ns, standard_input); [] after the last.
#include "python/walk.h"

#include <pybind11/stl.h>

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sdwhost.h"

namespace py = pybind11;

namespace sdwpython {

namespace {

struct WalkFree {
    void operator()(sdwhost_walk *walk) const { sdwhost_walk_free(walk); }
};

// One input as the walk found it, copied out of the walk's entry.
struct Found {
    std::string name, path, folder, status, reason;
    bool fromDirectory, unsearchable, standardInput, notConverted;
    std::optional<uint64_t> size;
    std::optional<int64_t> mtimeNs;
};

// A name in the file system's bytes, as str (os.fsdecode).
py::object Decoded(const std::string &name) {
    PyObject *decoded =
        PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(decoded);
}

py::object Text(const std::string &text) {
    PyObject *decoded =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(decoded);
}

class Walk {
public:
    Walk(const std::vector<py::bytes> &paths, const std::optional<py::bytes> &filesFrom,
         const std::string &separator,
         const std::vector<std::pair<py::bytes, std::string>> &excluded)
        : walk_(sdwhost_walk_new()) {
        if (!walk_) throw std::bad_alloc();
        if (separator != "\n" && separator != std::string(1, '\0'))
            throw py::value_error("separator must be '\\n' or '\\0'");
        for (const py::bytes &given : paths) {
            const std::string path = given;
            if (sdwhost_walk_add_input(walk_.get(), path.c_str()) != SDWHOST_OK)
                throw py::value_error("a path to walk is empty");
        }
        for (const auto &[given, reason] : excluded) {
            const std::string path = given;
            if (sdwhost_walk_exclude(walk_.get(), path.c_str(), reason.c_str()) != SDWHOST_OK)
                throw py::value_error("a path to exclude is empty");
        }
        if (filesFrom) {
            const std::string list = *filesFrom;
            sdwhost_status added;
            {
                py::gil_scoped_release unlocked;  // a FIFO waits for its writer
                added = sdwhost_walk_add_list(walk_.get(), list.c_str(), separator[0]);
            }
            if (added == SDWHOST_ERROR_READ)
                throw py::value_error(sdwhost_walk_list_error(walk_.get()));
            if (added != SDWHOST_OK) throw py::value_error("the list's path is empty");
        }
    }

    // Up to count inputs; [] once the walk has ended.
    py::list Take(size_t count) {
        std::vector<Found> found;
        {
            py::gil_scoped_release unlocked;
            sdwhost_walk_entry entry{};
            entry.size = sizeof entry;
            while (found.size() < count && !ended_) {
                const sdwhost_status status = sdwhost_walk_next(walk_.get(), &entry);
                if (status != SDWHOST_OK || !entry.found) {
                    ended_ = true;
                    pending_ = status;
                    break;
                }
                Found input{entry.name,
                            entry.path,
                            entry.folder,
                            entry.not_converted ? sdwhost_outcome_name(entry.status) : "",
                            entry.reason,
                            entry.from_directory != 0,
                            entry.unsearchable != 0,
                            entry.standard_input != 0,
                            entry.not_converted != 0,
                            std::nullopt,
                            std::nullopt};
                if (entry.has_file_size) input.size = entry.file_size;
                if (entry.has_modified)
                    input.mtimeNs = entry.modified * 1000000000 + entry.modified_nanoseconds;
                found.push_back(std::move(input));
            }
        }
        py::list taken;
        for (const Found &input : found) {
            const py::object none = py::none();
            taken.append(py::make_tuple(
                Decoded(input.name), Decoded(input.path), input.fromDirectory,
                Decoded(input.folder), input.notConverted ? Text(input.status) : none,
                input.notConverted ? Text(input.reason) : none, input.unsearchable,
                input.size ? py::object(py::int_(*input.size)) : none,
                input.mtimeNs ? py::object(py::int_(*input.mtimeNs)) : none, input.standardInput));
        }
        // A failure of the list comes after the inputs found before it.
        if (taken.empty() && pending_ != SDWHOST_OK) {
            const sdwhost_status failed = std::exchange(pending_, SDWHOST_OK);
            if (failed == SDWHOST_ERROR_READ)
                throw std::runtime_error(sdwhost_walk_list_error(walk_.get()));
            if (failed == SDWHOST_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();
            throw std::runtime_error(sdwhost_status_text(failed));
        }
        return taken;
    }

private:
    std::unique_ptr<sdwhost_walk, WalkFree> walk_;
    bool ended_ = false;
    sdwhost_status pending_ = SDWHOST_OK;
};

}  // namespace

void DefineWalk(py::module_ &module) {
    py::class_<Walk>(module, "Walk")
        .def(
            py::init<const std::vector<py::bytes> &, const std::optional<py::bytes> &,
                     const std::string &, const std::vector<std::pair<py::bytes, std::string>> &>(),
            py::arg("paths"), py::arg("files_from"), py::arg("separator"), py::arg("excluded"))
        .def("take", &Walk::Take, py::arg("count"));
}

}  // namespace sdwpython
