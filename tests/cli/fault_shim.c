/* SPDX-License-Identifier: MIT */
/* Faults for the worker tests, loaded into sdwcat with LD_PRELOAD; the
 * installed tool has nothing of it. The name of the document being opened
 * picks the fault, and the filter's VwStreamRead carries it out, in the
 * middle of the conversion:
 *   crash-*.sdw  a write through a null pointer (SIGSEGV)
 *   hang-*.sdw   an endless loop
 *   hog-*.sdw    a 1 GiB allocation through GLib, which ends the process
 *                when it fails
 *   pid-*.sdw    writes the process id to $SDWCAT_FAULT_PID_FILE, then waits
 *                to be ended from outside */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <glib.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum Fault { kNone, kCrash, kHang, kHog, kPid };

static enum Fault fault = kNone;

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

static void WritePid(void) {
    const char *file = getenv("SDWCAT_FAULT_PID_FILE");
    if (!file) return;
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.part", file);
    FILE *out = fopen(temporary, "w");
    if (!out) return;
    fprintf(out, "%ld\n", (long)getpid());
    fclose(out);
    rename(temporary, file); /* the reader never sees half a number */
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
            WritePid();
            for (;;) pause();
        case kNone:
            break;
    }
}

uint16_t VwStreamRead(void *document, void *proc) {
    Strike();
    uint16_t (*real)(void *, void *) = (uint16_t(*)(void *, void *))Real("VwStreamRead");
    return real(document, proc);
}
