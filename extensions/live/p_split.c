/* Split: one input to eight outputs, each the input as it arrived, since an output pin feeds one
   input only. */
#include "fw_plugin.h"

FW_INIT_EXPORT("PSplit|Mixing")

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    return fw_calloc_module(sizeof(TModuleRecord), panel, "Split", 1, "in|", 8,
                            "out 1|out 2|out 3|out 4|out 5|out 6|out 7|out 8|");
}

/* The host hands every output a copy of what arrived: each goes on as it is. */
FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)rec; (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs; (void)values;
    return 1;
}

FW_PLAIN_MODULE_EXPORTS
