// Turns the command line's FILE|DIR arguments into the inputs to convert, in
// a stable order: arguments as given, directory contents sorted by name and
// searched recursively. The search goes one input at a time, so converting
// can begin before it ends, and holds one listing per open directory level.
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

class InputSearch {
public:
    explicit InputSearch(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    // The next input, or nullopt when there are no more.
    std::optional<Input> Next();

private:
    struct Entry {
        std::string name;
        unsigned char type;  // as the directory listing gives it (DT_*)
    };
    struct Folder {
        std::filesystem::path path;
        std::filesystem::path below;  // below its DIR argument
        std::vector<Entry> entries;   // sorted by name
        size_t next = 0;
    };

    // Lists a directory to search; an input that says why when it cannot.
    std::optional<Input> Enter(const std::filesystem::path &path, const std::filesystem::path &below);
    std::optional<Input> NextInFolder();

    std::vector<std::string> arguments_;
    size_t argument_ = 0;
    std::vector<Folder> folders_;  // innermost last
};

// Every input at once.
std::vector<Input> DiscoverInputs(const std::vector<std::string> &arguments);

}  // namespace sdwcat

#endif
