// SPDX-License-Identifier: MIT
// Messages that GLib and libgsf log belong to the document being read when
// they are logged: the host catches them (GLib's default log handler and
// its structured log writer, replaced once for the whole process) and hands
// each to the capture of the thread that logged it, so that several threads
// can read documents at once and each message lands with its own document.
// Nothing goes through GLib's own writer, which is not safe to call from
// several threads (it calls localtime).
//
// A message logged on a thread without a capture goes to standard error as
// one line, "DOMAIN: MESSAGE" (just the message when it has no domain).
// Debug and info messages are dropped.
#ifndef SDWHOST_LOG_CAPTURE_H
#define SDWHOST_LOG_CAPTURE_H

#include <cstddef>
#include <string>
#include <vector>

namespace sdwhost {

// Replaces GLib's log handler and writer; safe to call more than once
// (EnsureGsfReady calls it). A process that has set a writer of its own
// must not call it.
void InstallLogCapture();

// The messages logged on this thread while it exists, each as
// "DOMAIN: MESSAGE" ("libgsf:msole: ..."). Captures nest: the inner one
// takes the messages while it exists.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The messages so far, each once ("... (3 times)" when repeated), at
    // most kKept different ones, then a count of the rest.
    std::vector<std::string> Take();

    void Add(std::string message);

    static constexpr size_t kKept = 20;

private:
    struct Message {
        std::string text;
        size_t times;  // logged so often
    };

    LogCapture *outer_;
    std::vector<Message> messages_;
    size_t dropped_ = 0;
};

}  // namespace sdwhost

#endif
