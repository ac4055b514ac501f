/* A chaser: one of four outputs at full, the others dark, moving on every few passes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo_module.h"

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
    return demo_entry("IStep Chaser|Generators", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Steps *s = calloc(1, sizeof *s);
    if (!s) return NULL;
    TModuleRecord *rec = &s->rec;
    demo_record(rec, panel, "Step Chaser", 0, "", STEPS_OUTPUTS, "step 1|step 2|step 3|step 4|", s);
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

/* "hold=N"; anything else, or N out of 1..1000000, gives the default. */
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    Steps *s = steps_of(rec);
    long hold = 0;
    if (!demo_read_setting(settings, "hold", &hold) || hold < 1 || hold > STEPS_MAX_HOLD)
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
