/* The benchmark's baseline: an output module with 64 inputs that does nothing with what comes. */
#include <stdlib.h>

#include <flarewave/module.h>

#define NULL_INPUTS 64

static char inputNames[NULL_INPUTS * 2 + 1];

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    static const char text[] = "ONet Bench Null|Bench";
    int32_t n = (int32_t)sizeof text - 1;
    if (n > size) n = size;
    for (int32_t i = 0; i < n; i++) buffer[i] = text[i];
    return n;
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TModuleRecord *r = (TModuleRecord *)calloc(1, sizeof *r);
    if (!r) return NULL;
    for (int i = 0; i < NULL_INPUTS; i++) {
        inputNames[2 * i] = 'i';
        inputNames[2 * i + 1] = '|';
    }
    r->Handle = panel;
    r->Name = "Net Bench Null";
    r->Width = r->Height = r->InputsTop = r->TitleTop = r->OutputsTop = -1;
    r->InputCount = NULL_INPUTS;
    r->InputNames = inputNames;
    r->OutputNames = "";
    return r;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs, FwValue *values) {
    (void)rec; (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs; (void)values;
    return 0;
}

FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) { (void)rec; (void)settings; }

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    (void)rec; (void)buffer; (void)size;
    return 0;
}
