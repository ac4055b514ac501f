/* Multiplies every level by a percentage, never above full. */
#include <flarewave/module.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define SCALE_TOP 5119
#define SCALE_DEFAULT_PERCENT 50
#define SCALE_MAX_PERCENT 200

typedef struct Scale {
    TModuleRecord rec; /* first: the record's address is the instance's */
    uint32_t percent;
} Scale;

static Scale *scale_of(TModuleRecord *rec) { return (Scale *)rec->Data; }

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    const char *entry = "PScale|Levels";
    int32_t n = (int32_t)strlen(entry);
    if (n > size) n = size;
    memcpy(buffer, entry, (size_t)n);
    return n;
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Scale *s = calloc(1, sizeof *s);
    if (!s) return NULL;
    TModuleRecord *rec = &s->rec;
    rec->Handle = panel;
    rec->Name = "Scale";
    rec->HasSettings = 0;
    rec->Width = rec->Height = rec->InputsTop = rec->TitleTop = rec->OutputsTop = -1;
    rec->InputCount = 1;
    rec->OutputCount = 1;
    rec->InputNames = "in|";
    rec->OutputNames = "scaled|";
    rec->Data = s;
    rec->LoadDesktop = NULL;
    rec->HostCallbacks = NULL;
    s->percent = SCALE_DEFAULT_PERCENT;
    return rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(scale_of(rec)); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs;
    const uint32_t percent = scale_of(rec)->percent;
    for (int i = 0; i < FW_VALUE_COUNT; ++i) {
        uint32_t scaled = ((uint32_t)values[i] * percent + 50) / 100; /* rounded */
        values[i] = (FwValue)(scaled > SCALE_TOP ? SCALE_TOP : scaled);
    }
    return 1;
}

FW_EXPORT void FW_CALL show(TModuleRecord *rec, void *window) { (void)rec; (void)window; }
FW_EXPORT void FW_CALL hide(TModuleRecord *rec) { (void)rec; }

/* Reads "key=N" (N decimal, optionally negative, nothing after it); saturates far out of range. */
static int read_setting(const char *text, const char *key, long *value) {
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

/* "percent=N", N clamped to 0..200; anything else gives the default. */
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    long percent = 0;
    if (!read_setting(settings, "percent", &percent))
        percent = SCALE_DEFAULT_PERCENT;
    else if (percent < 0)
        percent = 0;
    else if (percent > SCALE_MAX_PERCENT)
        percent = SCALE_MAX_PERCENT;
    scale_of(rec)->percent = (uint32_t)percent;
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    char text[32];
    int32_t n = (int32_t)snprintf(text, sizeof text, "percent=%lu", (unsigned long)scale_of(rec)->percent);
    if (n > size) n = size;
    memcpy(buffer, text, (size_t)n);
    return n;
}
