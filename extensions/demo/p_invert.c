/* Turns every level upside down: 0 becomes full, full becomes 0. */
#include <stdlib.h>
#include <string.h>

#include "demo_module.h"

/* Each sample is replaced in the host's own array by its distance from the top, so 0 gives 5119,
   119 gives 5000 and 5119 gives 0. The result depends on nothing but the sample itself, so the
   instance is a bare record and there are no settings to read or write. */
#define INVERT_TOP 5119

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return demo_entry("PInvert|Levels", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TModuleRecord *rec = calloc(1, sizeof *rec);
    if (!rec) return NULL;
    /* Data stays null because no state lies behind the record, which is why destroy frees the
       record itself. */
    demo_record(rec, panel, "Invert", 1, "in|", 1, "inverted|", NULL);
    return rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)rec; (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs;
    /* The host does not clamp: a sample above the top is taken as full. */
    for (int i = 0; i < FW_VALUE_COUNT; ++i)
        values[i] = values[i] >= INVERT_TOP ? 0 : (FwValue)(INVERT_TOP - values[i]);
    return 1;
}

FW_EXPORT void FW_CALL show(TModuleRecord *rec, void *window) { (void)rec; (void)window; }
FW_EXPORT void FW_CALL hide(TModuleRecord *rec) { (void)rec; }
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) { (void)rec; (void)settings; }

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    (void)rec; (void)buffer; (void)size;
    return 0;
}
