/* Multiplies every level by a percentage, never above full. */
#include "fw_plugin.h"
#include "fw_settings.h"

typedef struct Scale {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int32_t percent;
} Scale;

/* "percent=N": N clamped to 0..200; anything else gives the default. */
static const FwSetting Percent = {"percent", FW_SETTING_INT, 0, 200, 50, 0, NULL, 1};

FW_INIT_EXPORT("PScale|Levels")

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Scale *s = (Scale *)fw_calloc_module(sizeof *s, panel, "Scale", 1, "in|", 1, "scaled|");
    if (s) s->percent = Percent.fallback;
    return (TModuleRecord *)s;
}

FW_VECTOR_CLONES static void scale_values(FwValue *values, uint32_t percent) {
    for (int i = 0; i < FW_VALUE_COUNT; ++i) {
        uint32_t scaled = ((uint32_t)values[i] * percent + 50) / 100; /* rounded */
        values[i] = scaled > FW_MAX_LEVEL ? FW_MAX_LEVEL : (FwValue)scaled;
    }
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs;
    scale_values(values, (uint32_t)((Scale *)rec)->percent);
    return 1;
}

FW_ONE_SETTING_EXPORTS(Scale, percent, Percent)
