// SPDX-License-Identifier: MIT
#include "host/log_capture.h"

#include <glib.h>

#include <cstdio>
#include <mutex>

namespace sdwhost {

namespace {

// Both of GLib's logging paths, the plain handler and the structured writer, end in Route, which
// makes one line of text from a message and gives it to the calling thread's current capture or,
// without one, to standard error. The thread-local pointer is what links them: a LogCapture puts
// itself there when it is built and puts back the one it found when it is destroyed, so captures
// on one thread must end in the reverse order of their start. InstallLogCapture has to run before
// GLib's messages come this way.
thread_local LogCapture *current = nullptr;

void Route(const char *domain, GLogLevelFlags level, const char *message) {
    if (level & (G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO)) return;
    // libgsf logs some messages without a domain; those go without one.
    std::string text = (domain && *domain ? std::string(domain) + ": " : std::string()) +
                       (message ? message : "(no message)");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Breaks at the end are already gone; those inside become spaces, so that "a\nb\n" ends up as
    // the single line "a b".
    for (char &c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (current) {
        current->Add(std::move(text));
        return;
    }
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

// GLib's C code calls this, and no exception may unwind through it.
void Handler(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer) {
    try {
        Route(domain, level, message);
    } catch (...) {
        // Without memory the message is lost; the document's own failure says why.
    }
}

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer) {
    const char *domain = nullptr;
    const char *message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        const std::string key = fields[i].key;
        // A negative length marks a NUL-terminated string; a field with a length of its own may
        // lack the terminator and cannot be read as a C string.
        if (key == "GLIB_DOMAIN" && fields[i].length < 0)
            domain = static_cast<const char *>(fields[i].value);
        else if (key == "MESSAGE" && fields[i].length < 0)
            message = static_cast<const char *>(fields[i].value);
    }
    Handler(domain, level, message, nullptr);
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void InstallLogCapture() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_log_set_default_handler(Handler, nullptr);
        g_log_set_writer_func(Writer, nullptr, nullptr);
    });
}

LogCapture::LogCapture() : outer_(current) { current = this; }

LogCapture::~LogCapture() { current = outer_; }

void LogCapture::Add(std::string message) {
    // Repeats are counted even when the list is full. From the 21st different text on only
    // dropped_ grows, so the search stays within 20 entries.
    for (Message &kept : messages_)
        if (kept.text == message) {
            ++kept.times;
            return;
        }
    if (messages_.size() < kKept)
        messages_.push_back(Message{std::move(message), 1});
    else
        ++dropped_;
}

std::vector<std::string> LogCapture::Take() {
    std::vector<std::string> messages;
    for (Message &kept : messages_)
        messages.push_back(kept.times == 1
                               ? std::move(kept.text)
                               : kept.text + " (" + std::to_string(kept.times) + " times)");
    if (dropped_)
        messages.push_back(std::to_string(dropped_) + " more log message" +
                           (dropped_ == 1 ? "" : "s"));
    messages_.clear();
    dropped_ = 0;
    return messages;
}

}  // namespace sdwhost
