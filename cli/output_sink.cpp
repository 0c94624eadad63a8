#include "cli/output_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sdwcat {

namespace fs = std::filesystem;

namespace {

// O_NOFOLLOW: a symbolic link planted under an output name is not followed
// out of the directory.
std::optional<std::string> WriteFile(const fs::path &path, const std::string &bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + path.string() + ": " + std::strerror(errno);
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string error = "cannot write " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return error;
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return "cannot write " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
}

}  // namespace

OutputSink::OutputSink(const std::optional<fs::path> &directory, Format format)
    : directory_(directory), extension_(OutputExtension(format)) {
    if (!directory_) return;
    std::error_code code;
    fs::create_directories(*directory_, code);
    if (!fs::is_directory(*directory_, code))
        throw UsageError("cannot use output directory " + directory_->string());
}

std::optional<std::string> OutputSink::Write(const Input &input, const std::string &output) {
    if (!directory_) {
        if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size())
            return std::string("cannot write to standard output");
        return std::nullopt;
    }
    return WriteFile(*directory_ / names_.Assign(input.display, extension_), output);
}

}  // namespace sdwcat
