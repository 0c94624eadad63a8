#include "host/gobject_ptr.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace sdwhost {

namespace {

// libgsf reports damaged files through GLib's log as well as through its
// errors; the host tells the user from the errors alone.
void DropMessage(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

void SilenceGsfLog() {
    for (const char *domain : {"libgsf", "libgsf:msole", "libgsf:utils"})
        g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), DropMessage, nullptr);
}

}  // namespace

void EnsureGsfReady() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        SilenceGsfLog();
        // Register the types on one thread, so parallel conversions only
        // look them up.
        (void)gsf_infile_msole_get_type();
        (void)gsf_input_stdio_get_type();
        (void)gsf_input_memory_get_type();
    });
}

}  // namespace sdwhost
