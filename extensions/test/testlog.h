/*
 * Call log of a test extension: one line per host call, read back by the tests through the
 * exports fwtest_log and fwtest_reset. Include it in exactly one source file of a library, so
 * each library keeps one log of its own. When the environment variable FWTEST_LOG_FILE names a
 * file, every line is also appended to it, so a test can follow a program it only starts.
 * Line formats: README.md beside this file.
 */
#ifndef FWTEST_TESTLOG_H
#define FWTEST_TESTLOG_H

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "flarewave/module.h"

/* Past this size lines are dropped, so a clock left running cannot eat the memory. */
#define TLOG_LIMIT (32u * 1024u * 1024u)

static char *tlog_text;
static size_t tlog_length;
static size_t tlog_capacity;
static int tlog_full;
static FILE *tlog_file;      /* the FWTEST_LOG_FILE copy, opened at the first line */
static int tlog_file_opened; /* the variable has been looked at */

static inline void tlog_release(void) {
    free(tlog_text);
    tlog_text = NULL;
    tlog_length = tlog_capacity = 0;
    tlog_full = 0;
    if (tlog_file) fclose(tlog_file);
    tlog_file = NULL;
    tlog_file_opened = 0;
}

/* Free the text when the library is unloaded, so leak checkers of the host stay quiet. */
#if defined(__GNUC__) || defined(__clang__)
__attribute__((destructor)) static void tlog_unload(void) { tlog_release(); }
#endif

static inline int tlog_reserve(size_t extra) {
    if (tlog_length + extra + 1 <= tlog_capacity) return 1;
    size_t capacity = tlog_capacity ? tlog_capacity : 4096;
    while (tlog_length + extra + 1 > capacity) capacity *= 2;
    char *text = (char *)realloc(tlog_text, capacity);
    if (!text) return 0;
#if !defined(__GNUC__) && !defined(__clang__)
    if (!tlog_text) atexit(tlog_release);
#endif
    tlog_text = text;
    tlog_capacity = capacity;
    return 1;
}

/* Appends the text just added to the log to the FWTEST_LOG_FILE copy; flushed at once, since
   the program that writes it may be killed at any time. */
static inline void tlog_copy(size_t from) {
    if (!tlog_file_opened) {
        tlog_file_opened = 1;
        const char *path = getenv("FWTEST_LOG_FILE");
        if (path && *path) tlog_file = fopen(path, "a");
    }
    if (!tlog_file) return;
    fwrite(tlog_text + from, 1, tlog_length - from, tlog_file);
    fflush(tlog_file);
}

/* Appends prefix, then the formatted text, then a line break. */
static inline void tlog_vline(const char *prefix, const char *format, va_list args) {
    if (tlog_full) return;
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(NULL, 0, format, copy);
    va_end(copy);
    if (n < 0) return;
    size_t prefixLength = strlen(prefix);
    size_t extra = prefixLength + (size_t)n + 1;
    if (tlog_length + extra > TLOG_LIMIT) {
        tlog_full = 1;
        extra = strlen("log full\n");
        if (tlog_reserve(extra)) {
            memcpy(tlog_text + tlog_length, "log full\n", extra + 1);
            tlog_length += extra;
            tlog_copy(tlog_length - extra);
        }
        return;
    }
    if (!tlog_reserve(extra)) return;
    memcpy(tlog_text + tlog_length, prefix, prefixLength);
    vsnprintf(tlog_text + tlog_length + prefixLength, (size_t)n + 1, format, args);
    tlog_length += extra;
    tlog_text[tlog_length - 1] = '\n';
    tlog_text[tlog_length] = '\0';
    tlog_copy(tlog_length - extra);
}

static inline void tlog(const char *format, ...) {
    va_list args;
    va_start(args, format);
    tlog_vline("", format, args);
    va_end(args);
}

/* Copies up to size - 1 characters of the log and a terminator; returns the whole length,
   so a call with size 0 asks how big the buffer must be. */
FW_EXPORT int fwtest_log(char *buffer, int size) {
    if (buffer && size > 0) {
        size_t n = tlog_length < (size_t)size - 1 ? tlog_length : (size_t)size - 1;
        if (n) memcpy(buffer, tlog_text, n);
        buffer[n] = '\0';
    }
    return (int)tlog_length;
}

FW_EXPORT void fwtest_reset(void) {
    tlog_length = 0;
    tlog_full = 0;
    if (tlog_text) tlog_text[0] = '\0';
}

/* Fails the build when an export drifts from the type the host calls it through; modules and
   the DLOP alike. */
#define TM_CHECK_EXPORT(fn, type) \
    _Static_assert(_Generic(&fn, type: 1, default: 0), #fn " does not match " #type)

#endif /* FWTEST_TESTLOG_H */
