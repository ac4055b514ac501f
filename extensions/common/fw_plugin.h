/*
 * What the shipped module plug-ins share, in C and C++ alike: the menu entry and settings text
 * into the host's buffer, the record with the default layout, pin names and value arrays.
 * Built on the public header alone; each library compiles its own copy.
 */
#ifndef FLAREWAVE_FW_PLUGIN_H
#define FLAREWAVE_FW_PLUGIN_H

#include <stdlib.h>
#include <string.h>

#include <flarewave/module.h>

/* Copies length bytes of text into a buffer of size bytes (no terminator) and returns the count. */
static inline int32_t fw_copy_text(const char *text, size_t length, char *buffer, int32_t size) {
    size_t room = size > 0 ? (size_t)size : 0;
    size_t n = length < room ? length : room;
    if (n > 0) memcpy(buffer, text, n);
    return (int32_t)n;
}

/* init: the menu entry, "<category><caption>|<group>", into the host's buffer. */
static inline int32_t fw_write_entry(const char *entry, char *buffer, int32_t size) {
    return fw_copy_text(entry, strlen(entry), buffer, size);
}

/* create: every field of the record, with the default layout (-1 everywhere). */
static inline void fw_fill_record(TModuleRecord *rec, void *panel, const char *name, int32_t inputs,
                                  const char *inputNames, int32_t outputs, const char *outputNames,
                                  void *data, int hasSettings) {
    rec->Handle = panel;
    rec->Name = name;
    rec->HasSettings = hasSettings ? 1 : 0;
    rec->Width = rec->Height = rec->InputsTop = rec->TitleTop = rec->OutputsTop = -1;
    rec->InputCount = inputs;
    rec->OutputCount = outputs;
    rec->InputNames = inputNames;
    rec->OutputNames = outputNames;
    rec->Data = data;
    rec->LoadDesktop = NULL;
    rec->HostCallbacks = NULL;
}

/* create: a zeroed instance of size bytes that begins with its record, the record filled in for a
   module without settings (Data is the instance); null without memory. destroy frees it. */
static inline TModuleRecord *fw_calloc_module(size_t size, void *panel, const char *name, int32_t inputs,
                                              const char *inputNames, int32_t outputs,
                                              const char *outputNames) {
    TModuleRecord *rec = (TModuleRecord *)calloc(1, size);
    if (rec) fw_fill_record(rec, panel, name, inputs, inputNames, outputs, outputNames, rec, 0);
    return rec;
}

/* "x|x|...|" for count pins named by one letter; names holds at least 2 * count + 1 chars. */
static inline const char *fw_letter_pin_names(char *names, int count, char letter) {
    for (int i = 0; i < count; i++) {
        names[2 * i] = letter;
        names[2 * i + 1] = '|';
    }
    names[2 * (count > 0 ? count : 0)] = '\0';
    return names;
}

/* Every sample of an array at one level. */
static inline void fw_fill_values(FwValue *values, FwValue level) {
    for (int i = 0; i < FW_VALUE_COUNT; i++) values[i] = level;
}

/* The rounded mean of an array: the level its pin shows. */
static inline uint16_t fw_mean_level(const FwValue *values) {
    uint32_t sum = 0;
    for (int i = 0; i < FW_VALUE_COUNT; i++) sum += values[i];
    return (uint16_t)((sum + FW_VALUE_COUNT / 2) / FW_VALUE_COUNT);
}

/* destroy, open and save of a module made by fw_calloc_module that has no settings. */
#define FW_PLAIN_MODULE_EXPORTS                                                                   \
    FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }                             \
    FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {                       \
        (void)rec;                                                                                \
        (void)settings;                                                                           \
    }                                                                                             \
    FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {              \
        (void)rec;                                                                                \
        (void)buffer;                                                                             \
        (void)size;                                                                               \
        return 0;                                                                                 \
    }

#endif /* FLAREWAVE_FW_PLUGIN_H */
