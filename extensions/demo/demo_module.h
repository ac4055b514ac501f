/*
 * What the demo modules share: the menu entry, the record's common fields and "key=N"
 * settings. Each module stays a library of its own; these helpers are compiled into each.
 */
#ifndef FLAREWAVE_DEMO_MODULE_H
#define FLAREWAVE_DEMO_MODULE_H

#include <string.h>

#include <flarewave/module.h>

#include "fw_plugin.h"

/* Writes the menu entry into init's buffer and returns its length. */
static inline int32_t demo_entry(const char *entry, char *buffer, int32_t size) {
    return fw_write_entry(entry, buffer, size);
}

/* Fills a record for a module without settings window, taking the default layout. */
static inline void demo_record(TModuleRecord *rec, void *panel, const char *name, int32_t inputs,
                               const char *inputNames, int32_t outputs, const char *outputNames,
                               void *data) {
    fw_fill_record(rec, panel, name, inputs, inputNames, outputs, outputNames, data, 0);
}

/* Reads "key=N" (N decimal, optionally negative, nothing after it); saturates far out of range. */
static inline int demo_read_setting(const char *text, const char *key, long *value) {
    size_t n = strlen(key);
    if (strncmp(text, key, n) != 0 || text[n] != '=') return 0;
    const char *c = text + n + 1;
    int negative = *c == '-';
    if (negative) ++c;
    if (!*c) return 0;
    long number = 0;
    for (; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        if (number < 100000000L) number = number * 10 + (*c - '0');
    }
    *value = negative ? -number : number;
    return 1;
}

#endif /* FLAREWAVE_DEMO_MODULE_H */
