/* The benchmark's source: 64 outputs whose levels move by one channel step (20) on every pass,
   each output a step apart, so every input of the module it feeds takes a new level each time. */
#include <stdlib.h>

#include <flarewave/module.h>

#define FAN_OUTPUTS 64
#define FAN_STEP 20
#define FAN_TOP 5100

typedef struct Fan {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int base;
} Fan;

static char outputNames[FAN_OUTPUTS * 2 + 1];

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    static const char text[] = "INet Bench Fan|Bench";
    int32_t n = (int32_t)sizeof text - 1;
    if (n > size) n = size;
    for (int32_t i = 0; i < n; i++) buffer[i] = text[i];
    return n;
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Fan *m = (Fan *)calloc(1, sizeof *m);
    if (!m) return NULL;
    for (int i = 0; i < FAN_OUTPUTS; i++) {
        outputNames[2 * i] = 'o';
        outputNames[2 * i + 1] = '|';
    }
    TModuleRecord *r = &m->rec;
    r->Handle = panel;
    r->Name = "Net Bench Fan";
    r->Width = r->Height = r->InputsTop = r->TitleTop = r->OutputsTop = -1;
    r->OutputCount = FAN_OUTPUTS;
    r->InputNames = "";
    r->OutputNames = outputNames;
    r->Data = m;
    return r;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs, FwValue *values) {
    (void)input; (void)linkedInputs; (void)linkedOutputs;
    Fan *m = (Fan *)rec;
    if (output == 1) m->base = (m->base + FAN_STEP) % FAN_TOP; /* once per pass */
    const FwValue level = (FwValue)((m->base + output * FAN_STEP) % FAN_TOP);
    for (int i = 0; i < FW_VALUE_COUNT; i++) values[i] = level;
    return 1;
}

FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) { (void)rec; (void)settings; }

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    (void)rec; (void)buffer; (void)size;
    return 0;
}
