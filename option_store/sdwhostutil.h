/* SPDX-License-Identifier: MIT */
/*
 * sdwhostutil.h: the host's utility library, as far as the filter uses it:
 * a process-wide store of global options, kept by option number.
 *
 * Option 112 is the size in KiB of the filter's read buffer (the first 32-bit
 * word of the stored value); without it the filter reads 2 KiB at a time.
 * Option 113 asks for extended delivery (below).
 * The store is safe to use from several threads.
 */
#ifndef SDWHOSTUTIL_H
#define SDWHOSTUTIL_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(SDWHOSTUTIL_BUILDING)
#    define UT_API __declspec(dllexport)
#  else
#    define UT_API __declspec(dllimport)
#  endif
#  define UT_CALL __cdecl
#else
#  define UT_API __attribute__((visibility("default")))
#  define UT_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The one option the filter reads: the size of its read buffer in KiB, the
 * first 32-bit word of the value; unset (or 0), the buffer is 2 KiB. */
#define UT_OPTION_READ_BUFFER_KIB 112

/* Extended delivery: a non-zero first 32-bit word makes the filter deliver
 * full date-times, user field names, templates, frame text and footnote
 * anchors as sdwfilter.h describes; unset or 0, it delivers exactly what it
 * delivers without the option. Read once per document, by VwStreamOpen. */
#define UT_OPTION_EXTENDED_DELIVERY 113

/* Copies at most *size bytes of the stored value of option into value and
 * returns 0; returns 1 when the option is not set. *size is left as it is. */
UT_API int32_t UT_CALL UTGetGlobalOption(uint32_t option, void *value, uint32_t *size);

/* Stores size bytes from value as the value of option (replacing any earlier
 * one) and returns 0. A null value with size 0 removes the option. Returns 1
 * for a null value with a non-zero size, or when there is no memory. */
UT_API int32_t UT_CALL UTSetGlobalOption(uint32_t option, const void *value, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
