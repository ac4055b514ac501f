/* Turns every level upside down: 0 becomes full, full becomes 0. */
#include "fw_plugin.h"

FW_RECORD_ONLY_EXPORTS("PInvert|Levels", "Invert", 1, "in|", 1, "inverted|")

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)rec; (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs;
    /* The host does not clamp: a sample above the top is taken as full. */
    for (int i = 0; i < FW_VALUE_COUNT; ++i)
        values[i] = values[i] >= FW_MAX_LEVEL ? 0 : (FwValue)(FW_MAX_LEVEL - values[i]);
    return 1;
}

FW_PLAIN_MODULE_EXPORTS
