/* A source for the benchmarks: every output sends all samples at one level, and the level
   steps on each pass so the pins it feeds show a new number every time. Built once per
   output count (BENCH_OUTPUTS); BENCH_SPREAD sets the outputs' levels apart, so that every
   input of a module they all feed takes a new level too. */
#include "fw_plugin.h"

#ifndef BENCH_OUTPUTS
#define BENCH_OUTPUTS 1
#endif

/* Ten levels change the shown number at every display scale of 512; the levels run from 0 to
   BENCH_PERIOD - BENCH_STEP and stay below 5120. */
#ifndef BENCH_STEP
#define BENCH_STEP 10
#endif
#ifndef BENCH_PERIOD
#define BENCH_PERIOD 5120
#endif
#ifndef BENCH_SPREAD
#define BENCH_SPREAD 0
#endif

typedef struct BenchSource {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int level;
} BenchSource;

static char outputNames[BENCH_OUTPUTS * 2 + 1];

FW_INIT_EXPORT("IBench Source|Bench")

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    return fw_calloc_module(sizeof(BenchSource), panel, "Bench Source", 0, "", BENCH_OUTPUTS,
                            fw_letter_pin_names(outputNames, BENCH_OUTPUTS, 'o'));
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)input; (void)linkedInputs; (void)linkedOutputs;
    BenchSource *m = (BenchSource *)rec;
    /* Output 1 comes first in every pass: the level steps once per pass. */
    if (output == 1) m->level = (m->level + BENCH_STEP) % BENCH_PERIOD;
    fw_fill_values(values, (FwValue)((m->level + output * BENCH_SPREAD) % BENCH_PERIOD));
    return 1;
}

FW_PLAIN_MODULE_EXPORTS
