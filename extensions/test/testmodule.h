/*
 * What every test module plug-in shares: the instance with its record, owned name buffers,
 * settings parsing and the logging of the common calls. Include it in one source file per
 * library, after any header that needs feature macros.
 */
#ifndef FWTEST_TESTMODULE_H
#define FWTEST_TESTMODULE_H

#include <stdint.h>

#include "fw_settings.h"
#include "testlog.h"

#define TM_DEFAULT_LEVEL 100

/* One instance. The record comes first, so the record address is the instance address. */
typedef struct TestModule {
    TModuleRecord rec;
    char *name;
    char *inputNames;
    char *outputNames;
    char *settings;   /* what the last open got; empty before */
    char tag[32];     /* "tag=X" in the settings: every later line starts with "X: " */
    int level;        /* "level=N" in the settings */
} TestModule;

static inline TestModule *tm_of(TModuleRecord *rec) { return (TestModule *)rec; }

static inline char *tm_strdup(const char *text) {
    size_t n = strlen(text) + 1;
    char *copy = (char *)malloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

static inline void tm_log(const TestModule *m, const char *format, ...) {
    char prefix[40] = "";
    if (m && m->tag[0]) snprintf(prefix, sizeof prefix, "%s: ", m->tag);
    va_list args;
    va_start(args, format);
    tlog_vline(prefix, format, args);
    va_end(args);
}

/* Writes text into a host buffer without a terminator, as init, save and savescene must. */
static inline int32_t tm_write(const char *text, char *buffer, int32_t size) {
    size_t n = strlen(text);
    if (size < 0) size = 0;
    if (n > (size_t)size) n = (size_t)size;
    memcpy(buffer, text, n);
    return (int32_t)n;
}

static inline int32_t tm_init(const char *description, char *buffer, int32_t size) {
    tlog("init");
    return tm_write(description, buffer, size);
}

/* Allocates an instance of `size` bytes (a struct that starts with TestModule) with every
   record field set: layout -1, no settings button, no host callbacks. */
static inline TestModule *tm_create(size_t size, void *panel, const char *name, int32_t inputs,
                                    int32_t outputs, const char *inputNames,
                                    const char *outputNames) {
    TestModule *m = (TestModule *)calloc(1, size);
    if (!m) return NULL;
    m->name = tm_strdup(name);
    m->inputNames = tm_strdup(inputNames);
    m->outputNames = tm_strdup(outputNames);
    m->settings = tm_strdup("");
    m->level = TM_DEFAULT_LEVEL;
    TModuleRecord *r = &m->rec;
    r->Handle = panel;
    r->Name = m->name;
    r->HasSettings = 0;
    r->Width = r->Height = r->InputsTop = r->TitleTop = r->OutputsTop = -1;
    r->InputCount = inputs;
    r->OutputCount = outputs;
    r->InputNames = m->inputNames;
    r->OutputNames = m->outputNames;
    r->Data = m;
    r->LoadDesktop = NULL;
    r->HostCallbacks = NULL;
    tlog("create");
    return m;
}

static inline void tm_destroy(TModuleRecord *rec) {
    TestModule *m = tm_of(rec);
    tm_log(m, "destroy");
    free(m->name);
    free(m->inputNames);
    free(m->outputNames);
    free(m->settings);
    free(m);
}

/* The value of key in a comma list "a=1,b,c=x" (the kit's reader; its last item when the key
   stands twice); null when the key is absent. The value runs to the next comma, its length
   goes to *length. */
static inline const char *tm_setting(const char *text, const char *key, size_t *length) {
    return fw_setting_text(text, ',', key, length);
}

static inline int tm_setting_int(const char *text, const char *key, int fallback) {
    const char *value = tm_setting(text, key, NULL);
    return value ? (int)strtol(value, NULL, 10) : fallback;
}

/* Keeps the settings for save, takes tag and level from them, then logs "open <settings>". */
static inline void tm_open(TModuleRecord *rec, const char *settings) {
    TestModule *m = tm_of(rec);
    char *copy = tm_strdup(settings);
    if (copy) {
        free(m->settings);
        m->settings = copy;
    }
    size_t tagLength = 0;
    const char *tag = tm_setting(settings, "tag", &tagLength);
    if (tag) {
        if (tagLength >= sizeof m->tag) tagLength = sizeof m->tag - 1;
        memcpy(m->tag, tag, tagLength);
        m->tag[tagLength] = '\0';
    }
    m->level = tm_setting_int(settings, "level", m->level);
    tm_log(m, "open %s", settings);
}

/* Writes what save or savescene gives back. "extra=N" in the text makes the call report N
   characters more than it wrote: the first of them a NUL, the others '#' (as far as the buffer
   goes), as a careless module might leave them. */
static inline int32_t tm_write_saved(const char *text, char *buffer, int32_t size) {
    int32_t n = tm_write(text, buffer, size);
    int extra = tm_setting_int(text, "extra", 0);
    if (extra <= 0) return n;
    for (int32_t i = n; i < size && i - n < extra; i++) buffer[i] = i == n ? '\0' : '#';
    return n + extra;
}

/* save of the modules that have a level: "level=N", then ",tag=X" when tagged. */
static inline int32_t tm_save_level(TModuleRecord *rec, char *buffer, int32_t size) {
    TestModule *m = tm_of(rec);
    char text[64];
    if (m->tag[0])
        snprintf(text, sizeof text, "level=%d,tag=%s", m->level, m->tag);
    else
        snprintf(text, sizeof text, "level=%d", m->level);
    tm_log(m, "save");
    return tm_write(text, buffer, size);
}

/* save of the other modules: the text the last open got, unchanged. */
static inline int32_t tm_save_settings(TModuleRecord *rec, char *buffer, int32_t size) {
    TestModule *m = tm_of(rec);
    tm_log(m, "save");
    return tm_write_saved(m->settings, buffer, size);
}

/* The rounded mean the host shows on pins: halves go to the even neighbour. */
static inline int tm_average(const FwValue *values) {
    uint32_t sum = 0;
    for (int i = 0; i < FW_VALUE_COUNT; i++) sum += values[i];
    uint32_t mean = sum / FW_VALUE_COUNT, rest = sum % FW_VALUE_COUNT;
    if (rest * 2 > FW_VALUE_COUNT || (rest * 2 == FW_VALUE_COUNT && (mean & 1u))) mean++;
    return (int)mean;
}

static inline void tm_fill(FwValue *values, int level) {
    for (int i = 0; i < FW_VALUE_COUNT; i++) values[i] = (FwValue)level;
}

/* "action in=I out=O li=<linked inputs> lo=<linked outputs> avg=A", avg taken from the
   values as the module hands them back. */
static inline void tm_log_action(const TestModule *m, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 const FwValue *values) {
    tm_log(m, "action in=%d out=%d li=%s lo=%s avg=%d", (int)input, (int)output,
           linkedInputs ? linkedInputs : "(null)", linkedOutputs ? linkedOutputs : "(null)",
           tm_average(values));
}

static inline void tm_finish(void) { tlog("finish"); }

#endif /* FWTEST_TESTMODULE_H */
