/* A chaser: one of four outputs at full, the others dark, moving on every few passes. */
#include <flarewave/module.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STEPS_OUTPUTS 4
#define STEPS_FULL 5119
#define STEPS_DEFAULT_HOLD 50
#define STEPS_MAX_HOLD 1000000

typedef struct Steps {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int32_t hold;      /* passes each step lasts */
    int32_t held;      /* passes the current step has lasted */
    int32_t step;      /* 0-based output at full */
} Steps;

static Steps *steps_of(TModuleRecord *rec) { return (Steps *)rec->Data; }

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    const char *entry = "IStep Chaser|Generators";
    int32_t n = (int32_t)strlen(entry);
    if (n > size) n = size;
    memcpy(buffer, entry, (size_t)n);
    return n;
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Steps *s = calloc(1, sizeof *s);
    if (!s) return NULL;
    TModuleRecord *rec = &s->rec;
    rec->Handle = panel;
    rec->Name = "Step Chaser";
    rec->HasSettings = 0;
    rec->Width = rec->Height = rec->InputsTop = rec->TitleTop = rec->OutputsTop = -1;
    rec->InputCount = 0;
    rec->OutputCount = STEPS_OUTPUTS;
    rec->InputNames = "";
    rec->OutputNames = "step 1|step 2|step 3|step 4|";
    rec->Data = s;
    rec->LoadDesktop = NULL;
    rec->HostCallbacks = NULL;
    s->hold = STEPS_DEFAULT_HOLD;
    s->held = 0;
    s->step = 0;
    return rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(steps_of(rec)); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)input; (void)linkedInputs; (void)linkedOutputs;
    Steps *s = steps_of(rec);
    /* Every pass asks for output 1 first: that call counts the pass. */
    if (output == 1) {
        if (s->held >= s->hold) {
            s->step = (s->step + 1) % STEPS_OUTPUTS;
            s->held = 0;
        }
        ++s->held;
    }
    FwValue level = output - 1 == s->step ? STEPS_FULL : 0;
    for (int i = 0; i < FW_VALUE_COUNT; ++i) values[i] = level;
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

/* "hold=N"; anything else, or N out of 1..1000000, gives the default. */
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    Steps *s = steps_of(rec);
    long hold = 0;
    if (!read_setting(settings, "hold", &hold) || hold < 1 || hold > STEPS_MAX_HOLD)
        hold = STEPS_DEFAULT_HOLD;
    s->hold = (int32_t)hold;
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    char text[32];
    int32_t n = (int32_t)snprintf(text, sizeof text, "hold=%ld", (long)steps_of(rec)->hold);
    if (n > size) n = size;
    memcpy(buffer, text, (size_t)n);
    return n;
}
