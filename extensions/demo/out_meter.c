/* A sink with two inputs: the pins show the levels, and the meter keeps the last one of each. */
#include "fw_plugin.h"

#define METER_INPUTS 2

typedef struct Meter {
    TModuleRecord rec; /* first: the record's address is the instance's */
    uint16_t level[METER_INPUTS]; /* mean of the last arrival at each input */
} Meter;

FW_INIT_EXPORT("OMeter|Displays")

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    return fw_calloc_module(sizeof(Meter), panel, "Meter", METER_INPUTS, "level 1|level 2|", 0, "");
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)output; (void)linkedInputs; (void)linkedOutputs;
    if (input >= 1 && input <= METER_INPUTS) ((Meter *)rec)->level[input - 1] = fw_mean_level(values);
    return 0; /* nowhere to send them */
}

FW_PLAIN_MODULE_EXPORTS
