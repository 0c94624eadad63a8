#include "cli/file_list.h"

namespace sdwcat {

bool ReadFileList(std::FILE *list, char separator, std::vector<std::string> &paths) {
    std::string entry;
    auto take = [&] {
        if (entry.empty()) return;
        // "-" names standard input on the command line; in a list it is a file.
        paths.push_back(entry == "-" ? "./-" : entry);
        entry.clear();
    };
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, list)) > 0) {
        for (size_t i = 0; i < count; ++i) {
            if (buffer[i] == separator) take();
            else entry.push_back(buffer[i]);
        }
    }
    if (std::ferror(list)) return false;
    take();
    return true;
}

}  // namespace sdwcat
