// SPDX-License-Identifier: MIT
#include "cli/output_names.h"

#include <filesystem>

namespace sdwcat {

namespace {

constexpr size_t kMaxStemBytes = 200;  // leaves room for a counter and an extension

bool IsUnsafe(unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; }

// Separators and control characters become '_', and so do leading dots;
// empty when the name is dots only.
std::string MadeSafe(std::string name) {
    for (char &c : name)
        if (IsUnsafe(static_cast<unsigned char>(c))) c = '_';
    size_t firstNotDot = name.find_first_not_of('.');
    if (firstNotDot == std::string::npos) return {};
    name.replace(0, firstNotDot, firstNotDot, '_');
    if (name.size() > kMaxStemBytes) name.resize(kMaxStemBytes);
    return name;
}

}  // namespace

std::string SafeStem(const std::string &inputPath) {
    if (inputPath == "-") return "stdin";
    std::string stem = MadeSafe(std::filesystem::path(inputPath).filename().stem().string());
    return stem.empty() ? "document" : stem;
}

std::string SafeFolderName(const std::string &name) {
    std::string safe = MadeSafe(name);
    return safe.empty() ? "document" : safe;
}

std::string OutputNamer::Assign(const std::string &inputPath, const std::string &extension,
                                const std::string &folder) {
    std::string stem = SafeStem(inputPath);
    std::string name = stem + extension;
    for (int counter = 2; used_.count(folder + '/' + name); ++counter)
        name = stem + "-" + std::to_string(counter) + extension;
    used_.insert(folder + '/' + name);
    return name;
}

}  // namespace sdwcat
