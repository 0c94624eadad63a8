/* SPDX-License-Identifier: MIT */
/*
 * The file that holds a stream of a document's storage when its streams are
 * kept one file a stream in a folder: the same name on every file system,
 * case-sensitive or not. Lowercase ASCII letters, digits, '_' and '-' stand
 * for themselves, an uppercase letter is '^' and the letter, and every other
 * byte is '%' and two uppercase hex digits ("StarWriterDocument" is
 * "^Star^Writer^Document", "\005SummaryInformation" is
 * "%05^Summary^Information").
 */
#ifndef SDWFILTER_TESTS_STREAM_FILE_NAME_H
#define SDWFILTER_TESTS_STREAM_FILE_NAME_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The longest file name a stream name of n bytes gives, without the NUL. */
#define STREAM_FILE_NAME_MAX(n) (3 * (n))

/* Writes the file name of the NUL-terminated stream name into out (room for
 * size bytes, NUL included) and returns its length; returns 0 and writes an
 * empty name when the name is empty or out is too small. */
size_t StreamFileName(const char *name, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
