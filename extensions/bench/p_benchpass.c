/* A pass-through for the benchmark: sends its input on unchanged and only counts the calls,
   so a hop costs the host's work and nothing else. */
#include <stdlib.h>

#include <flarewave/module.h>

static uint64_t calls;

/* Calls of action since the library was loaded: the benchmark checks its hop count with it. */
FW_EXPORT uint64_t FW_CALL bench_calls(void) { return calls; }

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    static const char text[] = "PBench Pass|Bench";
    int32_t n = (int32_t)sizeof text - 1;
    if (n > size) n = size;
    for (int32_t i = 0; i < n; i++) buffer[i] = text[i];
    return n;
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TModuleRecord *r = (TModuleRecord *)calloc(1, sizeof *r);
    if (!r) return NULL;
    r->Handle = panel;
    r->Name = "Bench Pass";
    r->Width = r->Height = r->InputsTop = r->TitleTop = r->OutputsTop = -1;
    r->InputCount = 1;
    r->OutputCount = 1;
    r->InputNames = "in|";
    r->OutputNames = "out|";
    return r;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)rec;
    (void)input;
    (void)output;
    (void)linkedInputs;
    (void)linkedOutputs;
    (void)values;
    ++calls;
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
