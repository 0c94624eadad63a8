#include <sstream>
#include <string>
#include <vector>

#include "cli/formats.h"
#include "cli/options.h"

namespace sdwcat {

namespace {

constexpr size_t kDescriptionColumn = 26;
constexpr size_t kLineWidth = 78;

// One option's entry: its name, then its description filled into the
// description column; each paragraph starts a line of its own.
std::string OptionEntry(const std::string &option, const std::vector<std::string> &paragraphs) {
    std::string entry = "  " + option;
    size_t lineStart = 0;
    bool firstWord = true;
    for (const std::string &paragraph : paragraphs) {
        std::istringstream words(paragraph);
        std::string word;
        bool paragraphStart = true;
        while (words >> word) {
            size_t column = entry.size() - lineStart;
            bool fits = column + 1 + word.size() <= kLineWidth;
            if (firstWord) {
                entry.append(kDescriptionColumn > column ? kDescriptionColumn - column : 1, ' ');
            } else if (paragraphStart || !fits) {
                entry += "\n";
                lineStart = entry.size();
                entry.append(kDescriptionColumn, ' ');
            } else {
                entry += " ";
            }
            entry += word;
            firstWord = paragraphStart = false;
        }
    }
    return entry + "\n";
}

// Each format on a line of its own: "text (default): ...;".
std::string FormatEntry() {
    std::vector<std::string> paragraphs;
    for (const OutputFormat &format : OutputFormats()) {
        std::string paragraph = format.name;
        if (&format == &DefaultFormat()) paragraph += " (default)";
        paragraph += std::string(": ") + format.help;
        if (&format != &OutputFormats().back()) paragraph += ";";
        paragraphs.push_back(paragraph);
    }
    return OptionEntry("--format FORMAT", paragraphs);
}

std::string OutputDirEntry() {
    return OptionEntry("--output-dir DIR",
                       {"one file per document in DIR (NAME" + ExtensionList() +
                        ") instead of standard output, in the folders the file was found in "
                        "below its DIR argument; each written under a temporary name and "
                        "renamed when complete"});
}

}  // namespace

std::string HelpText() {
    return R"(Usage: sdwcat [OPTION]... FILE|DIR...
Convert StarOffice Writer documents (.sdw, .vor) to text, JSON or a call trace.

Directories are searched recursively; their files are taken by content (an
OLE2 storage holding "StarWriterDocument"), others are passed over. '-' reads
one document from standard input.

)" + FormatEntry() +
           R"(  --no-page-styles        leave the page styles' texts out (text format)
)" + OutputDirEntry() +
           R"(  --jobs N                convert N documents at a time, each in a worker
                          process of its own (default: the number of cores);
                          output keeps the input order
  --timeout SECONDS       with --jobs above 1: a document still being
                          converted after SECONDS fails (default 60)
  --max-memory MIB        with --jobs above 1: the memory each worker may
                          take; a document that needs more fails
  --stop-every-paragraph  read the body one paragraph per call
  --charset NAME          the documents' 8-bit character set, as iconv names
                          it; auto (the default): the set each document
                          names in its header
  --buffer-kib N          the filter's read buffer, in KiB (default 2)
  --files-from FILE       also convert the paths listed in FILE, one a line
                          ('-': standard input), after those given
  --null                  the list's paths end with NUL, not newline (as
                          find -print0 writes them)
  --skip-existing         with --output-dir: convert only what has no output
                          file yet (resumes a run that was stopped)
  --manifest FILE         write one JSON line per input to FILE: path, size,
                          mtime, sha256, status, reason, warnings, output
  -q, --quiet             no summary and no progress bar, only problems
  --version               show the version and exit
  -h, --help              show this help and exit

Statuses: converted, converted with warnings, read in part, failed,
unreadable, passed over.

Exit status: 0 if every document was converted (with or without warnings),
1 if one failed, was read in part or could not be read, or an output could
not be written; 2 on bad usage.
)";
}

}  // namespace sdwcat
