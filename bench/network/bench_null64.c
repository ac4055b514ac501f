/* The benchmark's baselines: a module with 64 inputs, or (NULL_SOURCE) 64 outputs, whose action
   does nothing: an output's values go on as the host handed them over. */
#include "fw_plugin.h"

#define NULL_PINS 64

static char pinNames[NULL_PINS * 2 + 1];

#ifdef NULL_SOURCE
FW_RECORD_ONLY_EXPORTS("INet Bench Null Source|Bench", "Net Bench Null Source", 0, "", NULL_PINS,
                       fw_letter_pin_names(pinNames, NULL_PINS, 'o'))
#else
FW_RECORD_ONLY_EXPORTS("ONet Bench Null|Bench", "Net Bench Null", NULL_PINS,
                       fw_letter_pin_names(pinNames, NULL_PINS, 'i'), 0, "")
#endif

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs, FwValue *values) {
    (void)rec; (void)input; (void)linkedInputs; (void)linkedOutputs; (void)values;
    return output > 0; /* an output sends, an input takes */
}

FW_PLAIN_MODULE_EXPORTS
