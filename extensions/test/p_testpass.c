/* Passes its input on unchanged; "block=1" in the settings makes it send nothing. */
#include "testmodule.h"

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return tm_init("PPass Through|Test", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TestModule *m = tm_create(sizeof(TestModule), panel, "Pass Through", 1, 1, "in|", "out|");
    /* A failed creation is passed on as NULL rather than as the address of a member of a null
       module. */
    return m ? &m->rec : NULL;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { tm_destroy(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    /* Nothing here writes to the samples; they are only handed to the log, and the return value
       alone decides whether they go on. */
    TestModule *m = tm_of(rec);
    tm_log_action(m, input, output, linkedInputs, linkedOutputs, values);
    /* The setting is looked up at each action, so an open between two actions counts from the next
       one. Without a "block" entry the default 0 applies and the result is 1; "block=2" also gives
       1. */
    return tm_setting_int(m->settings, "block", 0) == 1 ? 0 : 1;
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
