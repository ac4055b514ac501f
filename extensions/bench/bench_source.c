/* A source for the benchmark: every output sends all samples at one level, and the level
   steps on each pass so the pins it feeds show a new number every time. Built once per
   output count (BENCH_OUTPUTS). */
#include <stdlib.h>

#include <flarewave/module.h>

#ifndef BENCH_OUTPUTS
#define BENCH_OUTPUTS 1
#endif

/* Ten levels change the shown number at every display scale of 512; stays below 5120. */
#define BENCH_STEP 10
#define BENCH_TOP 5110

typedef struct BenchSource {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int level;
} BenchSource;

static char outputNames[BENCH_OUTPUTS * 2 + 1];

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    static const char text[] = "IBench Source|Bench";
    int32_t n = (int32_t)sizeof text - 1;
    if (n > size) n = size;
    for (int32_t i = 0; i < n; i++) buffer[i] = text[i];
    return n;
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    BenchSource *m = (BenchSource *)calloc(1, sizeof *m);
    if (!m) return NULL;
    for (int i = 0; i < BENCH_OUTPUTS; i++) {
        outputNames[2 * i] = 'o';
        outputNames[2 * i + 1] = '|';
    }
    TModuleRecord *r = &m->rec;
    r->Handle = panel;
    r->Name = "Bench Source";
    r->Width = r->Height = r->InputsTop = r->TitleTop = r->OutputsTop = -1;
    r->InputCount = 0;
    r->OutputCount = BENCH_OUTPUTS;
    r->InputNames = "";
    r->OutputNames = outputNames;
    return r;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)input;
    (void)linkedInputs;
    (void)linkedOutputs;
    BenchSource *m = (BenchSource *)rec;
    /* Output 1 comes first in every pass: the level steps once per pass. */
    if (output == 1) m->level = m->level >= BENCH_TOP ? 0 : m->level + BENCH_STEP;
    for (int i = 0; i < FW_VALUE_COUNT; i++) values[i] = (FwValue)m->level;
    return 1;
}

FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    (void)rec;
    (void)settings;
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    (void)rec;
    (void)buffer;
    (void)size;
    return 0;
}
