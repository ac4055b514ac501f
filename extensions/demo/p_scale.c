/* Multiplies every level by a percentage, never above full. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo_module.h"

/* The one setting, a percentage, lives in the instance behind the record: create gives it a
   default, open replaces it from text, and save writes it back in the form open reads. On each
   call action applies it to the samples in place, so a change takes effect with the next array. */
#define SCALE_TOP 5119
#define SCALE_DEFAULT_PERCENT 50
#define SCALE_MAX_PERCENT 200

typedef struct Scale {
    TModuleRecord rec; /* first: the record's address is the instance's */
    uint32_t percent;
} Scale;

static Scale *scale_of(TModuleRecord *rec) { return (Scale *)rec->Data; }

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return demo_entry("PScale|Levels", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Scale *s = calloc(1, sizeof *s);
    if (!s) return NULL;
    TModuleRecord *rec = &s->rec;
    demo_record(rec, panel, "Scale", 1, "in|", 1, "scaled|", s);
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
        /* Adding 50 before the division rounds halves up: 101 at 50 percent is (5050 + 50) / 100 =
           51. */
        uint32_t scaled = ((uint32_t)values[i] * percent + 50) / 100; /* rounded */
        /* The cap comes before the narrowing cast: 3000 at 200 percent is 6000 and leaves as 5119. */
        values[i] = (FwValue)(scaled > SCALE_TOP ? SCALE_TOP : scaled);
    }
    return 1;
}

FW_EXPORT void FW_CALL show(TModuleRecord *rec, void *window) { (void)rec; (void)window; }
FW_EXPORT void FW_CALL hide(TModuleRecord *rec) { (void)rec; }

/* "percent=N", N clamped to 0..200; anything else gives the default. */
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    long percent = 0;
    if (!demo_read_setting(settings, "percent", &percent))
        percent = SCALE_DEFAULT_PERCENT;
    else if (percent < 0)
        percent = 0;
    else if (percent > SCALE_MAX_PERCENT)
        percent = SCALE_MAX_PERCENT;
    /* The value is within 0..200 here, so the cast to unsigned cannot turn a negative number into
       a huge factor. */
    scale_of(rec)->percent = (uint32_t)percent;
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    char text[32];
    int32_t n = (int32_t)snprintf(text, sizeof text, "percent=%lu", (unsigned long)scale_of(rec)->percent);
    /* n leaves out the terminator, so the host gets the bare text, cut short if its buffer is
       smaller. */
    if (n > size) n = size;
    memcpy(buffer, text, (size_t)n);
    return n;
}
