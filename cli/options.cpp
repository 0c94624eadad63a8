// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

namespace sdwcat {

namespace {

// Upper bounds that ParseCount applies to option values, each with 1 as its lower bound. 65536 KiB
// is 64 MiB, and 2^30 MiB is 2^50 bytes, which still fits a 64-bit byte count.
constexpr unsigned kMaxJobs = 1024;
constexpr uint32_t kMaxBufferKib = 65536;
constexpr uint32_t kMaxTimeoutSeconds = 1u << 30;
constexpr uint32_t kMaxMemoryMib = 1u << 30;

// hardware_concurrency may return 0 when the number of cores cannot be told, hence the floor of 1.
// The result is not held to kMaxJobs, which bounds only a value given with --jobs.
unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

// Accepts plain decimal digits only: from_chars skips no leading blanks, takes no plus sign, and
// for an unsigned type no minus sign. Parsing must also reach the end of the text, so "12k", which
// stops at the k with value 12, is refused. An empty text or a number beyond 32 bits comes back as
// an error.
uint32_t ParseCount(const std::string &option, const std::string &text, uint32_t max) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > max)
        throw UsageError(option + " wants a whole number from 1 to " + std::to_string(max) +
                         ", not '" + text + "'");
    return value;
}

// Never returns null: an unknown name ends in a UsageError, so options.format keeps pointing at a
// format.
const OutputFormat *ParseFormat(const std::string &text) {
    const OutputFormat *format = FindFormat(text);
    if (!format) throw UsageError("--format wants " + FormatNameList() + ", not '" + text + "'");
    return format;
}

// Every long option, in the order of the manual. A short option's value is its letter; a long
// option alone has a value from kFirstLongOnly on.
enum OptionId : int {
    kHelp = 'h',
    kQuiet = 'q',
    // 256 lies above every character value, so these ids cannot be mistaken for a short option's
    // letter or for the '?' and ':' that getopt_long returns on errors.
    kFirstLongOnly = 256,
    kVersion = kFirstLongOnly,
    kManifest,
    kSkipExisting,
    kFormat,
    kNoPageStyles,
    kOutputDir,
    kPictures,
    kJobs,
    kTimeout,
    kMaxMemory,
    kStopEveryParagraph,
    kExtended,
    kNoExtended,
    kCharset,
    kFilesFrom,
    kNull,
    kBufferKib,
};

// With a null flag pointer getopt_long returns the entry's val, so --help and -h both yield kHelp.
// The entry of zeros must stay last, because getopt_long finds the table's end by it. A new entry
// also needs its case in ApplyOption, which silently ignores an id it does not list.
const option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"quiet", no_argument, nullptr, kQuiet},
    {"manifest", required_argument, nullptr, kManifest},
    {"skip-existing", no_argument, nullptr, kSkipExisting},
    {"format", required_argument, nullptr, kFormat},
    {"no-page-styles", no_argument, nullptr, kNoPageStyles},
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"pictures", required_argument, nullptr, kPictures},
    {"jobs", required_argument, nullptr, kJobs},
    {"timeout", required_argument, nullptr, kTimeout},
    {"max-memory", required_argument, nullptr, kMaxMemory},
    {"stop-every-paragraph", no_argument, nullptr, kStopEveryParagraph},
    {"extended", no_argument, nullptr, kExtended},
    {"no-extended", no_argument, nullptr, kNoExtended},
    {"charset", required_argument, nullptr, kCharset},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"null", no_argument, nullptr, kNull},
    {"buffer-kib", required_argument, nullptr, kBufferKib},
    {nullptr, 0, nullptr, 0},
};

// "--name" of an option as the user wrote it (abbreviations included), for messages.
std::string WrittenName(const char *argument) {
    // Cut at the equals sign, "--jbos=4" is reported as "--jbos".
    std::string written = argument ? argument : "";
    if (size_t equals = written.find('='); equals != std::string::npos) written.resize(equals);
    return written;
}

// The full name of the option with this id, for messages about its value.
std::string FullName(int id) {
    // Letters are found too, as 'q' is the val of "quiet". An empty result tells RefuseOption that
    // the id is an unknown letter.
    for (const option &entry : kLongOptions)
        if (entry.name && entry.val == id) return std::string("--") + entry.name;
    return "";
}

// getopt_long's reason for '?' or ':', in sdwcat's words. optopt is 0 for an unknown or
// ambiguous long name, the option's id for a value missing or given to a flag, and the letter
// of an unknown short option.
[[noreturn]] void RefuseOption(int result, int id, const char *argument) {
    // Tested first because the id is a known option here as well, and would otherwise be reported
    // below as taking no value.
    if (result == ':') throw UsageError(FullName(id) + " needs a value");
    if (id == 0) {
        std::string written = WrittenName(argument);
        std::string candidates;
        // Lists the long names that begin with what was written: "--ma" gives "--manifest,
        // --max-memory". A comma therefore means at least two matches, which is an ambiguity;
        // otherwise the name is unknown.
        for (const option &entry : kLongOptions)
            if (entry.name && written.size() > 2 &&
                std::string_view(entry.name).starts_with(std::string_view(written).substr(2)))
                candidates += (candidates.empty() ? "" : ", ") + std::string("--") + entry.name;
        if (candidates.find(',') != std::string::npos)
            throw UsageError("option " + written + " is ambiguous: " + candidates);
        throw UsageError("unknown option " + written);
    }
    if (!FullName(id).empty()) throw UsageError(FullName(id) + " takes no value");
    throw UsageError(std::string("unknown option -") + static_cast<char>(id));
}

// Each case overwrites its field, so the last use of a repeated option wins: --extended followed
// by --no-extended leaves false. Rules that involve several options wait for ParseOptions, since
// the order on the command line is free.
void ApplyOption(Options &options, int id, const std::string &value) {
    switch (id) {
        case kHelp:
            options.help = true;
            break;
        case kVersion:
            options.version = true;
            break;
        case kQuiet:
            options.quiet = true;
            break;
        case kManifest:
            options.manifest = value;
            break;
        case kSkipExisting:
            options.skipExisting = true;
            break;
        case kFormat:
            options.format = ParseFormat(value);
            break;
        case kNoPageStyles:
            options.pageStyles = false;
            break;
        case kOutputDir:
            options.outputDir = value;
            break;
        case kPictures:
            options.picturesDir = value;
            break;
        case kJobs:
            options.jobs = ParseCount("--jobs", value, kMaxJobs);
            break;
        case kTimeout:
            options.timeoutSeconds = ParseCount("--timeout", value, kMaxTimeoutSeconds);
            break;
        case kMaxMemory:
            options.maxMemoryMib = ParseCount("--max-memory", value, kMaxMemoryMib);
            break;
        case kStopEveryParagraph:
            options.stopEveryParagraph = true;
            break;
        case kExtended:
            options.extended = true;
            break;
        case kNoExtended:
            options.extended = false;
            break;
        case kCharset:
            options.charset = value;
            break;
        case kFilesFrom:
            options.filesFrom = value;
            break;
        case kNull:
            options.nullSeparated = true;
            break;
        case kBufferKib:
            options.bufferKib = ParseCount("--buffer-kib", value, kMaxBufferKib);
            break;
    }
}

}  // namespace

// Options as every GNU tool takes them (getopt_long): short flags joined ("-qh"), long names
// abbreviated while unambiguous ("--form json"), "--name value" or "--name=value", options
// anywhere among the inputs, "--" before inputs that begin with a dash.
Options ParseOptions(const std::vector<std::string> &arguments) {
    Options options;
    options.jobs = DefaultJobs();
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    // Stands in for the program name, which getopt_long skips as argv[0].
    words.push_back("sdwcat");
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // These pointers refer to the strings' own storage, so words must not grow or be changed in
    // size from here on, and must outlive the parse.
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    // Silences getopt's own messages; RefuseOption words them instead.
    opterr = 0;
    optind = 0;  // 0, not 1: makes GNU getopt start over, for a second parse in one process
    for (;;) {
        // The leading colon makes a missing value return ':' rather than '?', which RefuseOption
        // relies on to tell the two apart.
        int id = getopt_long(argc, argv.data(), ":hq", kLongOptions, nullptr);
        if (id == -1) break;
        // optind has already moved past a refused long option, so the element before it is the one
        // to quote.
        if (id == '?' || id == ':') RefuseOption(id, optopt, argv[optind - 1]);
        ApplyOption(options, id, optarg ? optarg : "");
    }
    // getopt_long moves the words that are not options to the end of argv, so the inputs start at
    // optind once it returns -1.
    for (int at = optind; at < argc; ++at) options.inputs.push_back(argv[at]);
    // Returns before the checks below, so --help works without inputs. A bad option or value still
    // throws, as the loop has already run.
    if (options.help || options.version) return options;
    if (options.inputs.empty() && !options.filesFrom) throw UsageError("no input files");
    // An unset filesFrom compares unequal to "-" and adds 0. With "-" as an input and --files-from
    // - the sum is 1 + 1 = 2, which is refused.
    if (std::count(options.inputs.begin(), options.inputs.end(), "-") + (options.filesFrom == "-") >
        1)
        throw UsageError("standard input ('-') can be named only once");
    // "--files-from=" sets the option to an empty string: it counts as given in the input check
    // above, and is refused here with its own message. The other names below are checked the same
    // way.
    if (options.filesFrom && options.filesFrom->empty())
        throw UsageError("--files-from needs a file name");
    if (options.nullSeparated && !options.filesFrom)
        throw UsageError("--null applies to the list of --files-from");
    if (options.outputDir && options.outputDir->empty())
        throw UsageError("--output-dir needs a directory name");
    if (options.picturesDir && options.picturesDir->empty())
        throw UsageError("--pictures needs a directory name");
    if (options.manifest && options.manifest->empty())
        throw UsageError("--manifest needs a file name");
    if (options.skipExisting && !options.outputDir)
        throw UsageError("--skip-existing needs --output-dir");
    return options;
}

std::string VersionText() { return std::string("sdwcat ") + SDWCAT_VERSION + "\n"; }

}  // namespace sdwcat
