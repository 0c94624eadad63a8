// The list of inputs of --files-from: one path a line, or NUL-separated, so
// that find -print0, xargs and job runners can hand sdwcat any file name.
#ifndef SDWCAT_FILE_LIST_H
#define SDWCAT_FILE_LIST_H

#include <cstdio>
#include <string>
#include <vector>

namespace sdwcat {

// Reads the paths of the list, in order; empty entries are skipped. Each
// entry is a path as it stands (a "-" in the list is a file of that name).
// Returns false when the list cannot be read (errno says why).
bool ReadFileList(std::FILE *list, char separator, std::vector<std::string> &paths);

}  // namespace sdwcat

#endif
