/* The benchmark's source: 64 outputs whose levels move by one channel step (20) on every pass,
   each output a step apart, so every input of the module it feeds takes a new level each time. */
#include "fw_plugin.h"

#define FAN_OUTPUTS 64
#define FAN_STEP 20
#define FAN_TOP 5100

typedef struct Fan {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int base;
} Fan;

static char outputNames[FAN_OUTPUTS * 2 + 1];

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return fw_write_entry("INet Bench Fan|Bench", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    return fw_calloc_module(sizeof(Fan), panel, "Net Bench Fan", 0, "", FAN_OUTPUTS,
                            fw_letter_pin_names(outputNames, FAN_OUTPUTS, 'o'));
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs, FwValue *values) {
    (void)input; (void)linkedInputs; (void)linkedOutputs;
    Fan *m = (Fan *)rec;
    if (output == 1) m->base = (m->base + FAN_STEP) % FAN_TOP; /* once per pass */
    fw_fill_values(values, (FwValue)((m->base + output * FAN_STEP) % FAN_TOP));
    return 1;
}

FW_PLAIN_MODULE_EXPORTS
