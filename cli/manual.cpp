// SPDX-License-Identifier: MIT
// The text of sdwcat's manual. See manual.h for the form of the paragraphs.
#include "cli/manual.h"

#include "cli/formats.h"

namespace sdwcat {

namespace {

// --format's summary: each format on a line of its own.
std::string FormatSummary() {
    std::string summary;
    // The entries follow the order of OutputFormats(), so a format added there shows up in the
    // summary by itself. Its longer description does not: the "* `text`: ..." paragraphs under
    // --format in Options() are written by hand and need an entry added beside it.
    for (const OutputFormat &format : OutputFormats()) {
        // The separator goes before every entry but the first, so the summary does not end in ";"
        // and ManualPage can close it with a full stop. The newline is for readers that keep line
        // breaks; ManualPage turns it into a space with OneLine, because Inline guards only the
        // start of its text against roff's control characters.
        if (!summary.empty()) summary += ";\n";
        summary += std::string(format.name);
        // The default is known by its address, not by its name. This holds only while
        // DefaultFormat() returns a reference to an element of what OutputFormats() gives, and
        // while the loop variable is a reference: a copy would have an address of its own and no
        // entry would be marked.
        if (&format == &DefaultFormat()) summary += " (default)";
        // Wrapping ": " in std::string makes the + join text; a bare literal and a C string would
        // be two pointers, which cannot be added. The colon does not make a list entry of the
        // summary, since ManualPage passes summaries to Inline and only paragraphs go through
        // SplitEntry.
        summary += std::string(": ") + format.help;
    }
    // Two formats a and b with the helps x and y, a being the default, give "a (default): x;" and
    // "b: y" on two lines; the manual page then reads "a (default): x; b: y." on one.
    return summary;
}

// The options in the order the page prints them, each as names, summary and detail paragraphs.
// OptionNames splits the names at white space: a word beginning with - is set as a name in bold,
// any other as an argument in italics, and a comma must touch the word before it. Summaries carry
// no closing full stop, as ManualPage adds one, while details are whole sentences with their own.
// An empty {} for the details prints the summary alone.
std::vector<ManualOption> Options() {
    // Mind the commas between the literals: neighbours without one are joined into a single
    // paragraph, so a lost comma runs two paragraphs together and an extra one splits a paragraph
    // in two. A joined piece also needs its own space at the end, or two words meet. Each
    // paragraph is set by itself, so a pair of backquotes must open and close within it, and
    // within the term or the text of a "* TERM: text" entry. A term cannot contain ": ", because
    // the first one ends it; later ones stay in the text.
    return {
        {"--format FORMAT",
         FormatSummary(),
         {"* `text`: The body, one paragraph a line, the text of each frame where the frame "
          "stands; each footnote and endnote leaves a mark at its place ([1], [2], ... in "
          "order). Then, after a blank line, the notes, each with its mark before its first "
          "paragraph; then, each after a blank line, the texts of the page styles (headers and "
          "footers): each embedded text span as its own block. Page-style text outside any "
          "span comes first, as one block. A row of a table in the body is one line, its "
          "cells' texts separated by tabs (a cell's paragraphs by spaces); a list item begins "
          "with its label and a space (`1. `, `IV. `, or the bullet). With --no-extended "
          "the notes' text stands in the body where it was delivered, unmarked, there is no "
          "frame text, a table's cells are paragraphs like any other and list items have no "
          "labels.",
          "* `json`: One indented JSON object per document with the keys `file`, `properties` "
          "(by name: `title`, `subject`, `comment`, `keywords`, `creationAuthor`, "
          "`creationDate`, `changeAuthor`, `changeDate`, `printDate`, `editingTime`, "
          "`revision`, and `userFields`, a list), `versions` (each with `text`, `comment` and "
          "`date`, null when absent), `statistics` (`pages`, `words`, `characters`), "
          "`paragraphs` (the body), `pageStyleParagraphs` (page-style text outside spans), "
          "`spans` (each with `tag`, `type`, `anchor`, `part`, `object`, `reference`, "
          "`closedByHost` and `paragraphs`), `warnings` and `status`; and `metadata`, after "
          "`properties`, under the names of office metadata (`dc:title`, `dc:subject`, "
          "`dc:description`, `meta:keyword`, `meta:initial-creator`, `dc:creator`, "
          "`meta:creation-date`, `dc:date`, `meta:print-date`, `meta:printed-by`, "
          "`meta:editing-duration`, `meta:editing-cycles`, `meta:template` with `name`, "
          "`file` and `date`, `meta:user-defined` with `name` and `value`, "
          "`meta:document-statistic` with `pages`, `words` and `characters`), null where the "
          "document says nothing. A span's `type` is `header`, `footer`, `footnote`, "
          "`endnote`, `frame` or `embedded`; its `anchor` is the body paragraph's index in "
          "`paragraphs` and the character offset in it (null in the page styles). "
          "`paragraphs` holds the body's own text: a footnote's, an endnote's or a frame's is "
          "in its span only; a frame's span has `blocks` too, its paragraphs as the body's "
          "blocks (by their index in the span's `paragraphs`). Each version also has `author` and `dateTime`. In `properties` "
          "dates are MM/DD/YY and times HH:MM:SS as the filter delivers them; in `metadata` "
          "and `dateTime` ISO 8601 date-times (the date alone when the time is not valid) and "
          "durations (PT1H22M44S). With --no-extended there is no `metadata`, no `type`, "
          "`anchor`, `author` or `dateTime`, and the notes' text is in `paragraphs` too. A "
          "document that failed or could not be read is an object "
          "too, with its `status` and `error`; files passed over have none. The output is "
          "always valid UTF-8: a file name that is not is shown with U+FFFD in `file` and "
          "given whole, in base64, in `fileBytes`.",
          "* `jsonl`: The same object on one line per document, for batches. Besides, "
          "`blocks` (before `warnings`) holds the body as a tree: each paragraph as an object "
          "with `type` (`paragraph`, `heading` or `listItem`), `paragraph` (its index in "
          "`paragraphs`), `style` (its style's name, or null) and, for headings and list "
          "items, `level`; for list items `list` (1, 2, ... by the list it belongs to) and, as "
          "far as the document says, `kind` (`numbered` or `bulleted`), `number`, `format` "
          "(`1`, `a`, `A`, `i` or `I`) and `label` (as shown: `1.`, `IV.`, a bullet); and "
          "where it has bold, italic or underlined characters `runs`, each with "
          "`start`, `end` (its characters, counted in code points of the paragraph's text, the "
          "last not included) and `bold`, `italic` or `underline` true, and after a page or "
          "column break `breakBefore` (`page` or `column`); each table as an object with `type` "
          "`table`, `level` (1, or 2 for "
          "a table kept in a cell, ...) and `rows`, each with `cells`, each with `column` "
          "(its column on the table's grid), `columns` where it spans more than one, "
          "and its own `blocks`; and `sections`, each with `name`, `level`, `firstParagraph` and "
          "`endParagraph` (the paragraphs it holds, the last not included). There is no "
          "`blocks` or `sections` with --no-extended.",
          "* `html`: One self-contained HTML5 file per document: the title and the metadata "
          "as `meta` elements by Dublin Core names, the headers in `header`, the body in "
          "`main` (`section`, `h1` to `h6`, `p`, nested `ol` lists (with `type` and `start`) "
          "and `ul` lists, `table` (with `colspan`), `strong`, `em` and `u`, frames' text and "
          "comments in `aside`, the class `page-break` or `column-break` on a paragraph after a "
          "break, each note's number linking to the note, then each picture as a `figure`, with "
          "an `img` of its file when --pictures writes it), the notes in a list at the end linking "
          "back, the footers in `footer`. Every text and attribute is escaped. See "
          "docs/structure.md.",
          "* `markdown`: CommonMark with GitHub's tables and footnotes: headings, "
          "paragraphs, numbered lists (with their numbers) and bulleted lists, tables (the "
          "first row as the header row), bold and italic, "
          "underline as the inline HTML element `u`, "
          "frames' text as "
          "the body's, notes as footnotes. Every character Markdown reads as markup is "
          "escaped. The page styles and the metadata are left out.",
          "* `trace`: Every call between host and filter, one a line: `call NAME` before each "
          "of VwStreamOpen, VwStreamSection, VwStreamRead and VwStreamClose, `status NAME N` "
          "after each that returns a status, and each output routine call with its own "
          "arguments in decimal (tag kinds as 0x and eight hex digits), for example "
          "`OutTagBegin 0xA0010004 6 6`, `OutChar 72`, `OutBreak 1 0`. The trace of a document "
          "the filter refuses is written too."}},
        {"--no-page-styles", "leave the page styles' texts out (text format)", {}},
        {"--no-extended",
         "ask the filter for its classic delivery only: exactly the calls and the output of "
         "a filter without extended delivery",
         {"By default the text, json, jsonl, html and markdown formats ask the filter for "
          "extended delivery (its global option 113): full date-times, the user fields' "
          "names, the template, the text of frames, the places of footnotes and endnotes, "
          "the body's tables and sections and its paragraphs' styles, headings and list items "
          "(their levels, kinds and labels). "
          "--no-extended leaves "
          "the option unset; the output is then what it was before the filter had it."}},
        {"--extended",
         "ask for extended delivery in the trace format too (the trace shows the classic "
         "calls by default)",
         {}},
        {"--pictures DIR",
         "write each document's pictures into DIR (with extended delivery): the image itself "
         "where its container wraps a common format, else the picture as stored",
         {"DIR is created if needed. A picture is written as NAME-PICTURE.EXT: NAME is the "
          "input's base name as --output-dir makes it, PICTURE the picture's name in the "
          "document, EXT gif, png, jpg, bmp, wmf or svm (StarView's metafile) for the image "
          "its container wraps, sdwpic for a picture as stored. Characters other than letters, "
          "digits, - and _ become _. Each file is written under a temporary name beginning "
          "with a dot and renamed when complete; DIR is opened without following a symbolic "
          "link, nothing is written outside it and no file in it is replaced: a name that is "
          "taken gets a counter (NAME-PICTURE-2.gif). The manifest lists the files written "
          "under `pictures`; a picture that could not be written is a warning."}},
        {"--output-dir DIR",
         "one file per document in DIR (NAME" + ExtensionList() +
             ") instead of standard output, in the folders the file was found in below its DIR "
             "argument; each written under a temporary name and renamed when complete",
         {"DIR is created if needed. NAME is the input's base name without its extension; a "
          "file found in a directory argument goes into the same folders below DIR as it was "
          "found in below that argument, a file named on its own at the top of DIR. "
          "Separators and control characters in names become _, leading dots become _, a name "
          "of dots only becomes `document`, standard input is `stdin`. A name already used in "
          "a folder gets a counter (letter-2.txt), so no document overwrites another.",
          "Each file is written under a temporary name in its own folder (.NAME.txt.part) and "
          "renamed once it is complete and on disk, so a failed write, a full disk, an "
          "interrupt or a crash never leaves a partial file under an output name, nor an "
          "empty temporary one. Nothing is "
          "written outside DIR, whatever the input names hold: folders are made and opened "
          "without following symbolic links. Each output file takes its input's modification "
          "time, which --skip-existing compares. DIR may lie inside a directory being "
          "searched: it is never read back as input, and its line in the manifest says so "
          "(passed over, \"the output directory of this run\"); so is the manifest itself."}},
        {"--jobs N",
         "convert N documents at a time, each in a worker process of its own (default: the "
         "number of cores); output keeps the input order",
         {"The workers are copies of sdwcat, started before any document is opened; sdwcat "
          "itself finds the inputs as they are converted, hands each to a free worker, and "
          "writes the outputs, the manifest and the summary in input order. A worker that "
          "dies (a crash, a signal) or passes --timeout on a document is ended and replaced: "
          "that document fails with the cause (\"worker killed by signal 11\", \"timed out "
          "after 60 s\") and every other document is converted as if nothing had happened. "
          "A document fails only when its conversion had begun: a worker that dies between "
          "documents, or holds documents but begins none of them for --timeout (stopped with "
          "SIGSTOP, frozen in a read), is ended and what it held is handed to another worker. "
          "Workers keep ignoring the signals sdwcat was started ignoring (SIGHUP under nohup, "
          "SIGINT in a shell's background job), so only sdwcat decides to stop. As many "
          "workers start as the limits of open files and processes allow, at least one; "
          "sdwcat says once when that is fewer than N. "
          "With `--jobs 1`, and for a single file named alone, documents are converted in "
          "sdwcat itself. A progress bar is drawn on standard error when it is a terminal and "
          "there is more than one document."}},
        {"--timeout SECONDS",
         "with --jobs above 1: a document still being converted after SECONDS fails "
         "(default 60)",
         {"No document of the public corpus takes a tenth of a second. A worker that holds "
          "documents and begins none of them for SECONDS is ended too; its documents go to "
          "another worker."}},
        {"--max-memory MIB",
         "with --jobs above 1: the address space each worker may take, in MiB; a document "
         "that needs more fails alone",
         {"Set with setrlimit (RLIMIT_AS) in each worker. No limit unless given. It also "
          "bounds what is read of a stream input (standard input, a pipe, a device), with "
          "any --jobs; without it a stream longer than the largest compound file (2 GiB) "
          "fails (\"larger than the largest compound file (2 GiB); not read further\")."}},
        {"--stop-every-paragraph",
         "read the body one paragraph per call",
         {"Answers 1 to every paragraph break of the body, so the body is read with one "
          "VwStreamRead call per paragraph. The output is the same; only the trace shows the "
          "extra calls."}},
        {"--charset NAME",
         "the documents' 8-bit character set, as iconv names it; auto (the default): the set "
         "each document names in its header",
         {"A set whose characters take more than one byte (UTF-8, UTF-16, Shift_JIS) is bad "
          "usage. With `auto`, the byte at offset 44 of the \"StarWriterDocument\" stream "
          "names the set: 1 windows-1252, 2 macintosh, 3 IBM437, 4 IBM850, 12 ISO-8859-1; any "
          "other value decodes as windows-1252 with a warning naming it. A byte the set does "
          "not map becomes U+FFFD and is counted in a warning."}},
        {"--buffer-kib N", "the filter's read buffer, in KiB (default 2)", {"From 1 to 65536."}},
        {"--files-from FILE",
         "also convert the paths listed in FILE, one a line ('-': standard input), after "
         "those given",
         {"Empty lines are skipped; a listed directory is searched as a named one is, and a "
          "listed file is taken as a directory's files are: one that is not a Writer document "
          "is passed over. The "
          "list is read as it comes: each path is converted as soon as it is read, and its "
          "output written as soon as it and every input before it are done, so a job runner "
          "can write one path and wait for its output."}},
        {"--null", "the list's paths end with NUL, not newline (as find -print0 writes them)", {}},
        {"--skip-existing",
         "with --output-dir: convert only what has no output file yet (resumes a run that was "
         "stopped)",
         {"The others are passed over (\"its output exists\"); the outputs are byte for byte "
          "those of a run that was never stopped. An output counts only while it bears its "
          "input's modification time: an input changed since (edited, or put back from an "
          "older copy) is converted again, and one that failed has no output, so it is tried "
          "again."}},
        {"--manifest FILE",
         "write one JSON line per input to FILE: path, size, mtime, sha256, status, reason, "
         "warnings, output",
         {"In input order, FILE created or emptied, and locked (flock) for the run: a second "
          "run given the same FILE stops at once (\"another sdwcat run is writing it\"). "
          "Each line is written whole; when the disk fills, the line that did not fit is cut "
          "off again and sdwcat says the manifest is incomplete and how many lines it holds. "
          "`mtime` is the file's modification time "
          "in UTC, `sha256` the digest of the bytes as read (size, time and digest are those "
          "of the one open file that was converted, whatever is renamed onto its path "
          "meanwhile), `status` one of the statuses "
          "above, `reason` why it failed, could not be read or was passed over, `output` the "
          "file written under --output-dir. The summary line's counts are those of the "
          "manifest's statuses."}},
        {"-q, --quiet", "no summary and no progress bar, only problems", {}},
        {"--version", "show the version and exit", {}},
        {"-h, --help", "show this help and exit", {}},
    };
}

// The sections ManualPage sets between SYNOPSIS and OPTIONS, in this order. They come first
// because the options' text leans on them: --manifest speaks of "the statuses above", which are
// the six entries listed here. Moving that list behind the options would make the reference point
// the wrong way.
std::vector<ManualSection> SectionsBefore() {
    // A title is written straight after .SH, without Escaped or Inline, so it has to be plain
    // words on one line. The paragraph that leads into the statuses ends in a colon but is not
    // taken for an entry, since it does not begin with "* ". Each status is an entry of its own
    // with the whole name in one pair of backquotes, so `read in part` comes out bold, spaces
    // included. The same six names stand again in helpClosing in Build(); a status added or
    // renamed here has to be changed there too.
    return {
        {"DESCRIPTION",
         {"sdwcat opens each document as an OLE2 compound file (with libgsf), hands its "
          "storage to the sdwfilter library and writes what the filter delivers.",
          "A FILE named on the command line must be a StarOffice Writer document (an OLE2 "
          "storage holding a \"StarWriterDocument\" stream); anything else is an error. A DIR "
          "is searched recursively, in name order, and its files are taken by content, not by "
          "name, so templates (.vor) and files that lost their extension are found; files "
          "that are not Writer documents are passed over and counted in the summary. Symbolic "
          "links to directories are not followed. Every name the search meets has its status: "
          "a FIFO, a socket, a device or a symbolic link to a directory is passed over (\"a "
          "FIFO\", \"a symbolic link to a directory, not followed\"), a dangling symbolic "
          "link or one whose target cannot be reached is unreadable. `-` reads one document "
          "from standard input. A stream input (standard input, a pipe, a device) is looked "
          "at before it is read whole: one that does not begin as a compound file is not "
          "read further.",
          "Documents are written in input order, whatever --jobs says. Every input met gets "
          "exactly one of these statuses, in the manifest, in the JSON objects and in the "
          "summary's counts:",
          "* `converted`: read whole, nothing to report.",
          "* `converted with warnings`: read whole; the warnings say what is odd.",
          "* `read in part`: some of the document could not be read; the output holds what "
          "could, and the warnings say where reading stopped.",
          "* `failed`: a Writer document (or a file named on the command line) that could not "
          "be converted, or whose output could not be written.",
          "* `unreadable`: a file or directory that cannot be read, or, in a directory, a "
          "compound file whose structure is damaged.",
          "* `passed over`: in a directory or a --files-from list, a file that is not a "
          "Writer document; with "
          "--skip-existing, an input whose output file is already there."}},
    };
}

// The sections that follow the options, before the SEE ALSO that ManualPage writes itself. Most of
// the text is verbatim blocks of sample messages and commands. These are literal text: the names,
// counts and times in them are samples and are not computed from anything, so a message reworded
// in the program has to be reworded here by hand.
std::vector<ManualSection> SectionsAfter() {
    // A verbatim block is one paragraph whose lines each begin with four spaces and end in \n. The
    // first line's spaces mark the block; the others need theirs because Verbatim cuts four
    // characters from every line, whatever they are: a line starting "  sdwcat" would lose its
    // "sd". Splitting a block into several paragraphs would give each its own .PP and so a gap
    // between the lines. The last line needs no \n, as getline returns an unfinished line as well.
    // Backquotes are no markup in such a block and would be printed as they stand.
    return {
        {"DIAGNOSTICS",
         {"Standard error gets one line per problem, naming the file and the cause:",
          "    sdwcat: old/letter.sdw: no such file\n"
          "    sdwcat: scan.sdw: not an OLE2 compound file\n"
          "    sdwcat: book.sdw: not a StarOffice Writer document (no StarWriterDocument stream)\n"
          "    sdwcat: odd.sdw: refused by the filter (VwStreamSection status 9)\n"
          "    sdwcat: odd.sdw: worker killed by signal 11\n"
          "    sdwcat: loop.sdw: timed out after 60 s\n"
          "    sdwcat: running 5 workers, not 15: the limit of open files (20) allows no more\n"
          "    sdwcat: brief.sdw: warning: 2 bytes not in windows-1252, shown as U+FFFD",
          "The other documents go on. Every write, flush and close of the outputs is checked: "
          "a document whose output cannot be written has failed. A summary line ends every "
          "run (unless --quiet):",
          "    sdwcat: 12 documents, 1 failed, 3 passed over, 40213 characters, 0.41 s"}},
        {"EXIT STATUS",
         {"0 every document was converted (with or without warnings); 1 one failed, was read "
          "in part or could not be read, or an output could not be written; 2 bad usage "
          "(unknown option, bad value, unknown or multi-byte character set, no input, `-` "
          "twice, --skip-existing without --output-dir, an output directory or a manifest "
          "that cannot be made)."}},
        {"EXAMPLES",
         {"    sdwcat letter.sdw\n"
          "    sdwcat --format json letter.sdw\n"
          "    sdwcat --format html --output-dir site/ archive/\n"
          "    sdwcat --format jsonl --jobs 8 archive/ > archive.jsonl\n"
          "    sdwcat --output-dir out/ --manifest run.jsonl archive/\n"
          "    sdwcat --charset ISO-8859-7 - < greek.sdw\n"
          "    find archive/ -type f -print0 | sdwcat --format jsonl --files-from - --null"}},
    };
}

// Gathers the whole manual in one value. The fields do not depend on each other, so their order
// here is free; the order on the page is set by ManualPage. That function reads name, purpose,
// synopsis, before, options and after, and leaves the three help fields alone, so a change to
// those does not show on the manual page.
Manual Build() {
    // Nothing checks that the fields are filled. A list left empty makes ManualPage's loop over it
    // run zero times, so its sections or options would be missing from the page without any error.
    Manual manual;
    // Kept to plain lower-case letters: ManualPage raises a to z by subtracting 32 for the .TH
    // line, giving SDWCAT, and writes the name unescaped in the NAME section.
    manual.name = "sdwcat";
    // One line without a full stop, because it follows the name and \- in the NAME section, the
    // form from which whatis and apropos take their descriptions. The output formats are named by
    // hand here and again in helpUsage, not taken from OutputFormats(), so a new format has to be
    // added to both.
    manual.purpose =
        "convert StarOffice Writer documents to text, JSON, HTML, Markdown or a call trace";
    // One element for each form of the command; ManualPage puts .br between them so that roff does
    // not run them into one line. They are escaped as code, so "sdwcat --help" is written as
    // sdwcat \-\-help. They do not pass through LineStart, so none may begin with a full stop or
    // an apostrophe, which roff would read as a request.
    manual.synopsis = {"sdwcat [OPTION]... FILE|DIR|-...", "sdwcat --help", "sdwcat --version"};
    // The line breaks are set by hand, unlike those of the paragraphs below, which are one long
    // line each. The longest line has 78 characters and so fits a terminal of 80 columns; a change
    // to the wording means breaking the lines again.
    manual.helpUsage =
        "Usage: sdwcat [OPTION]... FILE|DIR...\n"
        "Convert StarOffice Writer documents (.sdw, .vor) to text, JSON, HTML, Markdown\n"
        "or a call trace.";
    // A single paragraph, although it is written as several literals. It puts the - in apostrophes
    // where the sections use backquotes: the backquotes are turned into bold by Inline, and
    // ManualPage does not pass this field to it. The content repeats in short what DESCRIPTION
    // says about directories, links and standard input, so the two have to be changed together.
    manual.helpIntroduction = {
        "Directories are searched recursively; their files are taken by content (an OLE2 "
        "storage holding \"StarWriterDocument\"), others are passed over; symbolic links to "
        "directories are not followed. '-' reads one document from standard input."};
    // Calls FormatSummary() and ExtensionList(), so the table of formats has to be usable by the
    // time Build() runs. The texts are copied into the manual at this point; they do not follow
    // later changes to the table.
    manual.options = Options();
    // Two paragraphs, one for the statuses and one for the exit status. Both are short forms of
    // text that stands elsewhere: the statuses of the entries in SectionsBefore(), the codes 0, 1
    // and 2 of EXIT STATUS in SectionsAfter(), which also lists what counts as bad usage. A change
    // to a status or a code has to be made in both places, or the help and the manual page will
    // disagree.
    manual.helpClosing = {
        "Statuses: converted, converted with warnings, read in part, failed, unreadable, "
        "passed over.",
        "Exit status: 0 if every document was converted (with or without warnings), 1 if one "
        "failed, was read in part or could not be read, or an output could not be written; 2 "
        "on bad usage."};
    // ManualPage prints these ahead of the options and the ones in after behind them, so a
    // section's place on the page is chosen by the function it is added to.
    manual.before = SectionsBefore();
    manual.after = SectionsAfter();
    return manual;
}

}  // namespace

// The one way to the manual from outside this file. It returns a reference to a shared constant,
// so callers neither own nor change it, and it stays valid until the program's static objects are
// destroyed.
const Manual &TheManual() {
    // Built on the first call and kept, so later calls cost nothing and return the same object.
    // Being local to the function, it does not depend on the order in which the statics of
    // different files are set up, as a global would when Build() reads the table of formats. The
    // language makes this first call work from several threads at once: one builds, the others
    // wait. If Build() throws, for example when memory runs out, the manual counts as not built
    // and the next call tries again.
    static const Manual manual = Build();
    return manual;
}

}  // namespace sdwcat
