/* A chaser: one of four outputs at full, the others dark, moving on every few passes. */
#include "fw_plugin.h"
#include "fw_settings.h"

#define STEPS_OUTPUTS 4

typedef struct Steps {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int32_t hold;      /* passes each step lasts */
    int32_t held;      /* passes the current step has lasted */
    int32_t step;      /* 0-based output at full */
} Steps;

/* "hold=N": N in 1..1000000, else the default. */
static const FwSetting Hold = {"hold", FW_SETTING_INT, 1, 1000000, 50, 0, NULL, 0};

FW_INIT_EXPORT("IStep Chaser|Generators")

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Steps *s = (Steps *)fw_calloc_module(sizeof *s, panel, "Step Chaser", 0, "", STEPS_OUTPUTS,
                                         "step 1|step 2|step 3|step 4|");
    if (s) s->hold = Hold.fallback;
    return (TModuleRecord *)s;
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)input; (void)linkedInputs; (void)linkedOutputs;
    Steps *s = (Steps *)rec;
    /* Every pass asks for output 1 first: that call counts the pass. */
    if (output == 1) {
        if (s->held >= s->hold) {
            s->step = (s->step + 1) % STEPS_OUTPUTS;
            s->held = 0;
        }
        ++s->held;
    }
    fw_fill_values(values, output - 1 == s->step ? FW_MAX_LEVEL : 0);
    return 1;
}

FW_ONE_SETTING_EXPORTS(Steps, hold, Hold)
