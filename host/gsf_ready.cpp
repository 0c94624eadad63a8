// SPDX-License-Identifier: MIT
#include "host/gobject_ptr.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <mutex>

#include "host/log_capture.h"

namespace sdwhost {

void EnsureGsfReady() {
    static std::once_flag once;
    std::call_once(once, [] {
        // What libgsf logs about a damaged file goes to that file's warnings.
        InstallLogCapture();
        gsf_init();
        // Register the types on one thread, so parallel conversions only
        // look them up.
        (void)gsf_infile_msole_get_type();
        (void)gsf_input_stdio_get_type();
        (void)gsf_input_memory_get_type();
    });
}

}  // namespace sdwhost
