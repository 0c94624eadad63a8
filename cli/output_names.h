// Names of the output files of --output-dir. A name comes from the input's
// base name without its extension, made safe: no directory separators, no
// leading dots, never "." or "..", so a file can only land inside the output
// directory. Names already given get a counter ("letter-2"), so two inputs
// with the same base name never overwrite each other.
#ifndef SDWCAT_OUTPUT_NAMES_H
#define SDWCAT_OUTPUT_NAMES_H

#include <set>
#include <string>

namespace sdwcat {

// The safe stem for an input's display path ("-" is standard input).
std::string SafeStem(const std::string &inputPath);

class OutputNamer {
public:
    // A file name (stem + extension) not given before.
    std::string Assign(const std::string &inputPath, const std::string &extension);

private:
    std::set<std::string> used_;
};

}  // namespace sdwcat

#endif
