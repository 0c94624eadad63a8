#include "cli/options.h"

namespace sdwcat {

const char *HelpText() {
    return R"(Usage: sdwcat [OPTION]... FILE|DIR...
Convert StarOffice Writer documents (.sdw, .vor) to text, JSON or a call trace.

Directories are searched recursively; their files are taken by content (an
OLE2 storage holding "StarWriterDocument"), others are passed over. '-' reads
one document from standard input.

  --format FORMAT         text (default): body paragraphs, one a line, then
                          the page styles' texts (headers, footers);
                          json: one JSON object per document;
                          jsonl: one JSON object per line;
                          trace: the filter's calls, one a line
  --no-page-styles        leave the page styles' texts out (text format)
  --output-dir DIR        one file per document in DIR (NAME.txt, .json or
                          .trace) instead of standard output
  --jobs N                convert N documents at a time (default: the number
                          of cores); output keeps the input order
  --stop-every-paragraph  read the body one paragraph per call
  --charset NAME          the documents' 8-bit character set, as iconv names
                          it; auto (the default): the set each document
                          names in its header
  --buffer-kib N          the filter's read buffer, in KiB (default 2)
  --files-from FILE       also convert the paths listed in FILE, one a line
                          ('-': standard input), after those given
  --null                  the list's paths end with NUL, not newline (as
                          find -print0 writes them)
  -h, --help              show this help and exit

Exit status: 0 if every document was converted, 1 if some failed, 2 on bad
usage.
)";
}

}  // namespace sdwcat
