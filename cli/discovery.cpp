#include "cli/discovery.h"

#include <algorithm>
#include <system_error>

namespace sdwcat {

namespace fs = std::filesystem;

namespace {

Input FileInput(const fs::path &path) {
    Input input;
    input.display = path.string();
    input.path = path;
    return input;
}

// Throws fs::filesystem_error when the directory cannot be read, also
// part-way through.
std::vector<fs::path> SortedEntries(const fs::path &directory) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Symbolic links to directories are not followed, so a loop cannot trap the
// search; links to files are taken like files.
void SearchDirectory(const fs::path &directory, const fs::path &below, std::vector<Input> &inputs) {
    std::vector<fs::path> entries;
    try {
        entries = SortedEntries(directory);
    } catch (const fs::filesystem_error &error) {
        Input unsearchable = FileInput(directory);
        unsearchable.error = "cannot search directory: " + error.code().message();
        inputs.push_back(std::move(unsearchable));
        return;
    }
    for (const fs::path &entry : entries) {
        std::error_code code;
        fs::file_status own = fs::symlink_status(entry, code);
        if (fs::is_directory(own)) {
            SearchDirectory(entry, below / entry.filename(), inputs);
        } else if (fs::is_regular_file(fs::status(entry, code))) {
            Input found = FileInput(entry);
            found.fromDirectory = true;
            found.folderBelowRoot = below;
            inputs.push_back(std::move(found));
        }
    }
}

}  // namespace

std::vector<Input> DiscoverInputs(const std::vector<std::string> &arguments) {
    std::vector<Input> inputs;
    for (const std::string &argument : arguments) {
        std::error_code code;
        if (argument == "-") {
            Input standardInput;
            standardInput.display = "-";
            standardInput.standardInput = true;
            inputs.push_back(std::move(standardInput));
        } else if (fs::is_directory(argument, code)) {
            SearchDirectory(argument, {}, inputs);
        } else {
            inputs.push_back(FileInput(argument));
        }
    }
    return inputs;
}

}  // namespace sdwcat
