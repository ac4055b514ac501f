/*
 * An example module plug-in, built against the installed SDK alone (see CMakeLists.txt beside
 * it): a processor with one input and one output that halves every level it is given.
 * It is listed as Process > Examples > Halve.
 */
#include <stdlib.h>
#include <string.h>

#include <flarewave/module.h>

/* At start-up: the menu entry, "<category><caption>|<group>", copied without a terminator. */
FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    static const char entry[] = "PHalve|Examples";
    int32_t length = (int32_t)strlen(entry);
    if (length > size) length = size;
    memcpy(buffer, entry, (size_t)length);
    return length;
}

/* Per module placed: a record with every field set. -1 asks for the host's default layout;
   no settings button, so no show and hide exports. */
FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TModuleRecord *rec = calloc(1, sizeof *rec);
    if (!rec) return NULL;
    rec->Handle = panel;
    rec->Name = "Halve";
    rec->Width = rec->Height = rec->InputsTop = rec->TitleTop = rec->OutputsTop = -1;
    rec->InputCount = 1;
    rec->OutputCount = 1;
    rec->InputNames = "level|";
    rec->OutputNames = "half|";
    return rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }

/* A pass: values is the host's copy of what arrived at the input; returning 1 sends it on out
   of the output. */
FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)rec; (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs;
    for (int i = 0; i < FW_VALUE_COUNT; ++i) values[i] /= 2;
    return 1;
}

/* Nothing to keep in a desktop file: open ignores its text and save writes none. */
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) { (void)rec; (void)settings; }

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    (void)rec; (void)buffer; (void)size;
    return 0;
}
