#include "cli/output_names.h"

#include <filesystem>

namespace sdwcat {

namespace {

constexpr size_t kMaxStemBytes = 200;  // leaves room for a counter and an extension

bool IsUnsafe(unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; }

}  // namespace

std::string SafeStem(const std::string &inputPath) {
    if (inputPath == "-") return "stdin";
    std::string stem = std::filesystem::path(inputPath).filename().stem().string();
    for (char &c : stem)
        if (IsUnsafe(static_cast<unsigned char>(c))) c = '_';
    size_t firstNotDot = stem.find_first_not_of('.');
    if (firstNotDot == std::string::npos) return "document";
    stem.replace(0, firstNotDot, firstNotDot, '_');
    if (stem.size() > kMaxStemBytes) stem.resize(kMaxStemBytes);
    return stem;
}

std::string OutputNamer::Assign(const std::string &inputPath, const std::string &extension) {
    std::string stem = SafeStem(inputPath);
    std::string name = stem + extension;
    for (int counter = 2; used_.count(name); ++counter)
        name = stem + "-" + std::to_string(counter) + extension;
    used_.insert(name);
    return name;
}

}  // namespace sdwcat
