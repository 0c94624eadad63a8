#include "cli/discovery.h"

#include <algorithm>
#include <system_error>

namespace sdwcat {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> SortedEntries(const fs::path &directory) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Symbolic links to directories are not followed, so a loop cannot trap the
// search; links to files are taken like files.
void SearchDirectory(const fs::path &directory, std::vector<Input> &inputs) {
    std::vector<fs::path> entries;
    try {
        entries = SortedEntries(directory);
    } catch (const fs::filesystem_error &error) {
        inputs.push_back(Input{directory.string(), directory, false, false,
                               "cannot search directory: " + error.code().message()});
        return;
    }
    for (const fs::path &entry : entries) {
        std::error_code code;
        fs::file_status own = fs::symlink_status(entry, code);
        if (fs::is_directory(own)) {
            SearchDirectory(entry, inputs);
        } else if (fs::is_regular_file(fs::status(entry, code))) {
            inputs.push_back(Input{entry.string(), entry, false, true, std::nullopt});
        }
    }
}

}  // namespace

std::vector<Input> DiscoverInputs(const std::vector<std::string> &arguments) {
    std::vector<Input> inputs;
    for (const std::string &argument : arguments) {
        std::error_code code;
        if (argument == "-")
            inputs.push_back(Input{"-", {}, true, false, std::nullopt});
        else if (fs::is_directory(argument, code))
            SearchDirectory(argument, inputs);
        else
            inputs.push_back(Input{argument, argument, false, false, std::nullopt});
    }
    return inputs;
}

}  // namespace sdwcat
