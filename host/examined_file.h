// SPDX-License-Identifier: MIT
// Conversion of a file the caller has opened and examined, for the batch
// engine inside the library: the caller's fstat stands for the host's, and
// the descriptor stays open, so that a document costs no further
// descriptor and no second look at the file before it is read.
#ifndef SDWHOST_EXAMINED_FILE_H
#define SDWHOST_EXAMINED_FILE_H

#include <sys/stat.h>

#include "sdwhost.h"

namespace sdwhost_lib {

// sdwhost_render_file for the file open at fd whose fstat is opened, taken
// just after it was opened. Only for a file that OleDocument::ReadsWhole
// (not a directory, nor a regular file above the limit read whole).
sdwhost_status RenderExaminedFile(int fd, const char *name, const struct stat &opened,
                                  const sdwhost_options *options,
                                  const sdwhost_rendering *rendering, sdwhost_result **result);

}  // namespace sdwhost_lib

#endif
