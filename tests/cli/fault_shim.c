/* SPDX-License-Identifier: MIT */
/* Faults for the worker tests, loaded into sdwcat with LD_PRELOAD; the
 * installed tool has nothing of it. The name of the document being opened
 * picks the fault, and the filter's VwStreamRead carries it out, in the
 * middle of the conversion:
 *   crash-*.sdw  a write through a null pointer (SIGSEGV)
 *   hang-*.sdw   an endless loop
 *   hog-*.sdw    a 1 GiB allocation through GLib, which ends the process
 *                when it fails
 *   pid-*.sdw    writes the process id to $SDWCAT_FAULT_PID_FILE (or to
 *                $SDWCAT_FAULT_KILL_PID_FILE when set, so that a test can tell
 *                it from a wait-*.sdw's), then waits to be ended from outside
 *   wait-*.sdw   writes the process id to $SDWCAT_FAULT_PID_FILE, then waits
 *                until $SDWCAT_FAULT_PID_FILE.go exists and goes on
 *   stop-*.sdw   converts as usual; then, once the worker has sent its next
 *                results, writes its process id to $SDWCAT_FAULT_PID_FILE
 *                and stops it (SIGSTOP): a worker between jobs, holding
 *                those handed to it behind
 * With $SDWCAT_FAULT_INTERRUPT_PART set, sdwcat gets SIGINT the moment it
 * has created a temporary output file (.NAME.part). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <fcntl.h>
#include <glib.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum Fault { kNone, kCrash, kHang, kHog, kPid, kWait, kStop };

static enum Fault fault = kNone;
static int stopAfterSend = 0;

static int StartsWith(const char *text, const char *prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* Only documents change the fault; other files opened meanwhile do not. */
static void Mark(const char *path) {
    if (!path) return;
    size_t length = strlen(path);
    if (length < 4 || strcmp(path + length - 4, ".sdw") != 0) return;
    const char *name = strrchr(path, '/');
    name = name ? name + 1 : path;
    fault = StartsWith(name, "crash-")  ? kCrash
            : StartsWith(name, "hang-") ? kHang
            : StartsWith(name, "hog-")  ? kHog
            : StartsWith(name, "pid-")  ? kPid
            : StartsWith(name, "wait-") ? kWait
            : StartsWith(name, "stop-") ? kStop
                                        : kNone;
}

static void *Real(const char *name) { return dlsym(RTLD_NEXT, name); }

static mode_t ModeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    Mark(path);
    int (*real)(const char *, int, ...) = (int (*)(const char *, int, ...))Real("open");
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    Mark(path);
    int (*real)(const char *, int, ...) = (int (*)(const char *, int, ...))Real("open64");
    return real(path, flags, mode);
}

FILE *fopen(const char *path, const char *mode) {
    Mark(path);
    FILE *(*real)(const char *, const char *) =
        (FILE * (*)(const char *, const char *)) Real("fopen");
    return real(path, mode);
}

FILE *fopen64(const char *path, const char *mode) {
    Mark(path);
    FILE *(*real)(const char *, const char *) =
        (FILE * (*)(const char *, const char *)) Real("fopen64");
    return real(path, mode);
}

static void WritePidTo(const char *file) {
    if (!file) return;
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.part", file);
    FILE *out = fopen(temporary, "w");
    if (!out) return;
    fprintf(out, "%ld\n", (long)getpid());
    fclose(out);
    rename(temporary, file); /* the reader never sees half a number */
}

static void WritePid(void) { WritePidTo(getenv("SDWCAT_FAULT_PID_FILE")); }

static void WaitToGo(void) {
    const char *file = getenv("SDWCAT_FAULT_PID_FILE");
    if (!file) return;
    char go[4096];
    snprintf(go, sizeof go, "%s.go", file);
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (access(go, F_OK) != 0) nanosleep(&pause, NULL);
}

static void Strike(void) {
    switch (fault) {
        case kCrash:
            *(volatile int *)(uintptr_t)0 = 1;
            break;
        case kHang:
            for (volatile unsigned long spin = 0;; ++spin) {
            }
        case kHog:
            g_free(g_malloc((gsize)1 << 30));
            break;
        case kPid:
            WritePidTo(getenv("SDWCAT_FAULT_KILL_PID_FILE") ? getenv("SDWCAT_FAULT_KILL_PID_FILE")
                                                            : getenv("SDWCAT_FAULT_PID_FILE"));
            for (;;) pause();
        case kWait:
            fault = kNone;
            WritePid();
            WaitToGo();
            break;
        case kStop:
            fault = kNone;
            stopAfterSend = 1;
            break;
        case kNone:
            break;
    }
}

uint16_t VwStreamRead(void *document, void *proc) {
    Strike();
    uint16_t (*real)(void *, void *) = (uint16_t(*)(void *, void *))Real("VwStreamRead");
    return real(document, proc);
}

ssize_t sendmsg(int socket, const struct msghdr *message, int flags) {
    ssize_t (*real)(int, const struct msghdr *, int) =
        (ssize_t(*)(int, const struct msghdr *, int))Real("sendmsg");
    ssize_t sent = real(socket, message, flags);
    if (stopAfterSend) {
        stopAfterSend = 0;
        WritePid();
        raise(SIGSTOP);
    }
    return sent;
}

static int EndsWith(const char *text, const char *suffix) {
    size_t length = strlen(text), suffixLength = strlen(suffix);
    return length >= suffixLength && strcmp(text + length - suffixLength, suffix) == 0;
}

static int InterruptAfterCreating(int fd, const char *path, int flags) {
    if (fd >= 0 && (flags & O_CREAT) && EndsWith(path, ".part") &&
        getenv("SDWCAT_FAULT_INTERRUPT_PART"))
        raise(SIGINT);
    return fd;
}

int openat(int folder, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    int (*real)(int, const char *, int, ...) = (int (*)(int, const char *, int, ...))Real("openat");
    return InterruptAfterCreating(real(folder, path, flags, mode), path, flags);
}

int openat64(int folder, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    int (*real)(int, const char *, int, ...) =
        (int (*)(int, const char *, int, ...))Real("openat64");
    return InterruptAfterCreating(real(folder, path, flags, mode), path, flags);
}
