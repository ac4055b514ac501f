#define _GNU_SOURCE /* dladdr, for sidecar.h */
/* A pass-through module whose menu description is the text of "<its own path>.desc", so
   catalog tests can copy it under any name with any description. No sidecar: "". The count
   it reports is the number in "<its own path>.claim" when that file exists. */
#include <stdlib.h>

#include "sidecar.h"
#include "testmodule.h"

/* The count init reports: the number in "<own path>.claim" when there is one, else what it wrote. */
static int32_t claimed(int32_t written) {
    char text[24] = {0};
    int n = sidecar_read(".claim", text, (int)sizeof text - 1);
    return n <= 0 ? written : (int32_t)strtol(text, NULL, 10);
}

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    int n = sidecar_read(".desc", buffer, size);
    tlog("init");
    return claimed(n < 0 ? 0 : n);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TestModule *m = tm_create(sizeof(TestModule), panel, "Described", 1, 1, "in|", "out|");
    return m ? &m->rec : NULL;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { tm_destroy(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    tm_log_action(tm_of(rec), input, output, linkedInputs, linkedOutputs, values);
    return 1;
}

FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) { tm_open(rec, settings); }

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    return tm_save_settings(rec, buffer, size);
}

FW_EXPORT void FW_CALL finish(void) { tm_finish(); }

TM_CHECK_EXPORT(init, FwInitFn);
TM_CHECK_EXPORT(create, FwCreateFn);
TM_CHECK_EXPORT(destroy, FwDestroyFn);
TM_CHECK_EXPORT(action, FwActionFn);
TM_CHECK_EXPORT(open, FwOpenFn);
TM_CHECK_EXPORT(save, FwSaveFn);
TM_CHECK_EXPORT(finish, FwFinishFn);
