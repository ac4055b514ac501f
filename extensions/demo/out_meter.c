/* A sink with two inputs: the pins show the levels, and the meter keeps the last one of each. */
#include <stdlib.h>
#include <string.h>

#include "demo_module.h"

#define METER_INPUTS 2

typedef struct Meter {
    TModuleRecord rec; /* first: the record's address is the instance's */
    uint16_t level[METER_INPUTS]; /* mean of the last arrival at each input */
} Meter;

static Meter *meter_of(TModuleRecord *rec) { return (Meter *)rec->Data; }

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return demo_entry("OMeter|Displays", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Meter *m = calloc(1, sizeof *m);
    if (!m) return NULL;
    TModuleRecord *rec = &m->rec;
    demo_record(rec, panel, "Meter", METER_INPUTS, "level 1|level 2|", 0, "", m);
    return rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(meter_of(rec)); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)output; (void)linkedInputs; (void)linkedOutputs;
    if (input < 1 || input > METER_INPUTS) return 0;
    uint32_t sum = 0;
    for (int i = 0; i < FW_VALUE_COUNT; ++i) sum += values[i];
    meter_of(rec)->level[input - 1] = (uint16_t)((sum + FW_VALUE_COUNT / 2) / FW_VALUE_COUNT);
    return 0; /* nowhere to send them */
}

FW_EXPORT void FW_CALL show(TModuleRecord *rec, void *window) { (void)rec; (void)window; }
FW_EXPORT void FW_CALL hide(TModuleRecord *rec) { (void)rec; }
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) { (void)rec; (void)settings; }

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    (void)rec; (void)buffer; (void)size;
    return 0;
}
