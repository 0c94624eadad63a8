#include "cli/output_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sdwcat {

namespace fs = std::filesystem;

namespace {

class StandardOutput final : public Destination {
public:
    std::optional<std::string> Write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
            return std::string("cannot write to standard output");
        return std::nullopt;
    }
    std::optional<std::string> Close() override { return std::nullopt; }
};

class OutputFile final : public Destination {
public:
    OutputFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
    ~OutputFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    std::optional<std::string> Write(std::string_view bytes) override {
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Failure();
            written += static_cast<size_t>(n);
        }
        return std::nullopt;
    }

    std::optional<std::string> Close() override {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return Failure();
        return std::nullopt;
    }

private:
    std::string Failure() const {
        return "cannot write " + path_.string() + ": " + std::strerror(errno);
    }

    int fd_;
    fs::path path_;
};

}  // namespace

OutputSink::OutputSink(const std::optional<fs::path> &directory, const OutputFormat &format)
    : directory_(directory), extension_(format.extension) {
    if (!directory_) return;
    std::error_code code;
    fs::create_directories(*directory_, code);
    if (!fs::is_directory(*directory_, code))
        throw UsageError("cannot use output directory " + directory_->string());
}

// O_NOFOLLOW: a symbolic link planted under an output name is not followed
// out of the directory.
std::unique_ptr<Destination> OutputSink::Open(const Input &input, std::string *error) {
    if (!directory_) return std::make_unique<StandardOutput>();
    fs::path path = *directory_ / names_.Assign(input.display, extension_);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<OutputFile>(fd, std::move(path));
}

std::optional<std::string> OutputSink::Write(const Input &input, DocumentOutput &output) {
    std::string error;
    std::unique_ptr<Destination> destination = Open(input, &error);
    if (!destination) return error;
    return output.CopyTo(*destination);
}

}  // namespace sdwcat
