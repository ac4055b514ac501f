/* The benchmark's baseline: an output module with 64 inputs that does nothing with what comes. */
#include "fw_plugin.h"

#define NULL_INPUTS 64

static char inputNames[NULL_INPUTS * 2 + 1];

FW_RECORD_ONLY_EXPORTS("ONet Bench Null|Bench", "Net Bench Null", NULL_INPUTS,
                       fw_letter_pin_names(inputNames, NULL_INPUTS, 'i'), 0, "")

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs, FwValue *values) {
    (void)rec; (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs; (void)values;
    return 0;
}

FW_PLAIN_MODULE_EXPORTS
