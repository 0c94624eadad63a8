// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <thread>
#include <utility>

namespace sdwcat {

namespace {

constexpr unsigned kMaxJobs = 1024;
constexpr uint32_t kMaxBufferKib = 65536;
constexpr uint32_t kMaxTimeoutSeconds = 1u << 30;
constexpr uint32_t kMaxMemoryMib = 1u << 30;

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

uint32_t ParseCount(const std::string &option, const std::string &text, uint32_t max) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > max)
        throw UsageError(option + " wants a whole number from 1 to " + std::to_string(max) +
                         ", not '" + text + "'");
    return value;
}

const OutputFormat *ParseFormat(const std::string &text) {
    const OutputFormat *format = FindFormat(text);
    if (!format) throw UsageError("--format wants " + FormatNameList() + ", not '" + text + "'");
    return format;
}

// Walks the arguments; options with a value take "--name value" or "--name=value".
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string> &arguments) : arguments_(arguments) {}

    bool Done() const { return index_ >= arguments_.size(); }
    std::string Next() { return arguments_[index_++]; }
    std::string ValueOf(const std::string &option, std::optional<std::string> &inlineValue) {
        if (inlineValue) return *std::exchange(inlineValue, std::nullopt);
        if (Done()) throw UsageError(option + " needs a value");
        return Next();
    }

private:
    const std::vector<std::string> &arguments_;
    size_t index_ = 0;
};

}  // namespace

Options ParseOptions(const std::vector<std::string> &arguments) {
    Options options;
    options.jobs = DefaultJobs();
    ArgumentReader reader(arguments);
    bool onlyInputs = false;
    while (!reader.Done()) {
        std::string argument = reader.Next();
        if (onlyInputs || argument == "-" || argument.rfind("-", 0) != 0) {
            options.inputs.push_back(argument);
            continue;
        }
        std::optional<std::string> inlineValue;
        std::string name = argument;
        if (size_t equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }
        auto flag = [&](bool &target) {
            if (inlineValue) throw UsageError(name + " takes no value");
            target = true;
        };
        bool ignored = false;
        if (name == "--")
            onlyInputs = true;
        else if (name == "--help" || name == "-h")
            flag(options.help);
        else if (name == "--version")
            flag(options.version);
        else if (name == "--quiet" || name == "-q")
            flag(options.quiet);
        else if (name == "--manifest")
            options.manifest = reader.ValueOf(name, inlineValue);
        else if (name == "--skip-existing")
            flag(options.skipExisting);
        else if (name == "--format")
            options.format = ParseFormat(reader.ValueOf(name, inlineValue));
        else if (name == "--no-page-styles") {
            flag(ignored);
            options.pageStyles = false;
        } else if (name == "--output-dir")
            options.outputDir = reader.ValueOf(name, inlineValue);
        else if (name == "--jobs")
            options.jobs = ParseCount(name, reader.ValueOf(name, inlineValue), kMaxJobs);
        else if (name == "--timeout")
            options.timeoutSeconds =
                ParseCount(name, reader.ValueOf(name, inlineValue), kMaxTimeoutSeconds);
        else if (name == "--max-memory")
            options.maxMemoryMib =
                ParseCount(name, reader.ValueOf(name, inlineValue), kMaxMemoryMib);
        else if (name == "--stop-every-paragraph")
            flag(options.stopEveryParagraph);
        else if (name == "--extended") {
            flag(ignored);
            options.extended = true;
        } else if (name == "--no-extended") {
            flag(ignored);
            options.extended = false;
        } else if (name == "--charset")
            options.charset = reader.ValueOf(name, inlineValue);
        else if (name == "--files-from")
            options.filesFrom = reader.ValueOf(name, inlineValue);
        else if (name == "--null")
            flag(options.nullSeparated);
        else if (name == "--buffer-kib")
            options.bufferKib = ParseCount(name, reader.ValueOf(name, inlineValue), kMaxBufferKib);
        else
            throw UsageError("unknown option " + name);
    }
    if (options.help || options.version) return options;
    if (options.inputs.empty() && !options.filesFrom) throw UsageError("no input files");
    if (std::count(options.inputs.begin(), options.inputs.end(), "-") + (options.filesFrom == "-") >
        1)
        throw UsageError("standard input ('-') can be named only once");
    if (options.filesFrom && options.filesFrom->empty())
        throw UsageError("--files-from needs a file name");
    if (options.nullSeparated && !options.filesFrom)
        throw UsageError("--null applies to the list of --files-from");
    if (options.outputDir && options.outputDir->empty())
        throw UsageError("--output-dir needs a directory name");
    if (options.manifest && options.manifest->empty())
        throw UsageError("--manifest needs a file name");
    if (options.skipExisting && !options.outputDir)
        throw UsageError("--skip-existing needs --output-dir");
    return options;
}

std::string VersionText() { return std::string("sdwcat ") + SDWCAT_VERSION + "\n"; }

}  // namespace sdwcat
