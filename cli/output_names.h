// SPDX-License-Identifier: MIT
// Names of the output files of --output-dir. A name comes from the input's
// base name without its extension, made safe: no directory separators, no
// leading dots, never "." or "..", so a file can only land inside its output
// folder. The folders below the output directory mirror those below the
// DIR an input was found in, each name made safe the same way. Names
// already given in a folder get a counter ("letter-2"), so two inputs with
// the same base name never overwrite each other.
#ifndef SDWCAT_OUTPUT_NAMES_H
#define SDWCAT_OUTPUT_NAMES_H

#include <set>
#include <string>

namespace sdwcat {

// The safe stem for an input's display path ("-" is standard input).
std::string SafeStem(const std::string &inputPath);

// A folder name made safe: separators and control characters as '_',
// leading dots as '_'; "document" for an empty name.
std::string SafeFolderName(const std::string &name);

class OutputNamer {
public:
    // A file name (stem + extension) not given before in folder.
    std::string Assign(const std::string &inputPath, const std::string &extension,
                       const std::string &folder = {});

private:
    std::set<std::string> used_;  // folder + '/' + name
};

}  // namespace sdwcat

#endif
