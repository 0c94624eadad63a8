// Turns the command line's FILE|DIR arguments into the list of inputs to
// convert, in a stable order: arguments as given, directory contents sorted
// by name and searched recursively.
#ifndef SDWCAT_DISCOVERY_H
#define SDWCAT_DISCOVERY_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sdwcat {

struct Input {
    std::string display;             // the name in messages and JSON
    std::filesystem::path path;      // empty for standard input
    bool standardInput = false;
    bool fromDirectory = false;      // found by searching, so may be passed over
    std::optional<std::string> error;  // a directory that could not be searched
    std::filesystem::path folderBelowRoot;  // where it was found below its DIR argument
};

std::vector<Input> DiscoverInputs(const std::vector<std::string> &arguments);

}  // namespace sdwcat

#endif
