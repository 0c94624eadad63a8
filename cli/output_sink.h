// SPDX-License-Identifier: MIT
// Where rendered documents go: standard output, or one file per document
// below the --output-dir directory.
//
// Output files are planned in input order as the inputs are found, so a run
// gives every input the same name whatever --jobs says and whatever a run
// before it left. A file found below a DIR argument goes into the same
// folders below the output directory; a file named on its own goes at the
// top. Each file is written under a temporary name beginning with a dot
// (which no output name does) in its own folder and renamed when complete:
// a failure, Ctrl-C or a crash leaves no partial file under an output name.
// The files are not flushed to the disk one by one, which would make a run
// several times slower; the whole file system is at the end of the run.
// Folders are opened one at a time without following symbolic links, so
// nothing is written outside the output directory.
#ifndef SDWCAT_OUTPUT_SINK_H
#define SDWCAT_OUTPUT_SINK_H

#include <time.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/formats.h"
#include "cli/options.h"
#include "cli/output_names.h"
#include "sdwhost.h"

namespace sdwcat {

// A document's place on standard output or its file.
class Destination {
public:
    virtual ~Destination() = default;
    // Each returns why it failed, or nullopt.
    virtual std::optional<std::string> Write(std::string_view bytes) = 0;
    // The document is complete: an output file gets its name.
    virtual std::optional<std::string> Close() = 0;
    // The document is given up: an output file is removed.
    virtual void Abandon() = 0;
};

class OutputSink {
public:
    // Makes the directory if needed and plans each input's output file;
    // throws UsageError, naming the cause, when the directory cannot be made.
    OutputSink(const std::optional<std::filesystem::path> &directory, const std::string &extension);
    ~OutputSink();
    OutputSink(const OutputSink &) = delete;
    OutputSink &operator=(const OutputSink &) = delete;

    bool ToDirectory() const { return directory_.has_value(); }

    // Plans the output file of the next input, as the batch found it;
    // returns the input's index.
    size_t Plan(const sdwhost_batch_input &input);

    // The output file planned for input index, as shown to the user; empty
    // for standard output.
    std::string PathOf(size_t index) const;

    // True when input index's output file is already there and up to date:
    // it bears the modification time the input had when planned (an output
    // file is given its input's), so an input changed since (edited, or
    // replaced by an older copy) is converted again. Safe from any thread.
    bool OutputExists(size_t index) const;

    // Writes the outputs of several inputs to standard output at once (as
    // the batch's write_outputs hands them over), with as few system calls
    // as it allows; on failure returns why, as a write of one would, with
    // *written the bytes written before. A closed pipe ends the run.
    static std::optional<std::string> WriteToStream(const sdwhost_batch_piece *pieces, size_t count,
                                                    size_t *written);

    // Input index's destination; null, with the reason in *error, when it
    // cannot be opened. Call on the main thread.
    std::unique_ptr<Destination> Open(size_t index, std::string *error);

    // Flushes the output directory's file system to the disk, at the end of
    // the run; returns why it could not (a write error reported late).
    std::optional<std::string> Flush();

private:
    struct Planned {
        std::vector<std::string> folders;    // below the directory, each made safe
        std::string name;                    // empty: the input gets no output file
        std::optional<timespec> sourceTime;  // the input's modification time when planned
    };

    // The planned folder opened (made when create is set); -1 with errno set.
    int OpenFolder(const Planned &planned, bool create) const;

    std::optional<std::filesystem::path> directory_;
    std::string extension_;
    int directoryFd_ = -1;
    OutputNamer names_;
    size_t inputs_ = 0;
    std::vector<Planned> planned_;  // with a directory only
};

}  // namespace sdwcat

#endif
