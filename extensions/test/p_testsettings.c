/* A pass-through with a settings button: show and hide log the window they concern. */
#include "testmodule.h"

/* The "P" is the category, so the menu entry is "Settings" in group "Test"; the return value is
   14, the text length without a terminator. */
FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return tm_init("PSettings|Test", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TestModule *m = tm_create(sizeof(TestModule), panel, "Settings", 1, 1, "in|", "out|");
    if (!m) return NULL;
    /* tm_create leaves this 0; without the 1 the host would show no settings button to call
       show(). */
    m->rec.HasSettings = 1;
    return &m->rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { tm_destroy(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    tm_log_action(tm_of(rec), input, output, linkedInputs, linkedOutputs, values);
    /* Nonzero sends the values on, and nothing here has changed them. */
    return 1;
}

/* The handle in decimal, as the host's pointer-sized window id. */
FW_EXPORT void FW_CALL show(TModuleRecord *rec, void *window) {
    tm_log(tm_of(rec), "show %llu", (unsigned long long)(uintptr_t)window);
}

FW_EXPORT void FW_CALL hide(TModuleRecord *rec) { tm_log(tm_of(rec), "hide"); }

/* The tag is taken before the line is logged, so "tag=A" already logs "A: open tag=A". */
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) { tm_open(rec, settings); }

/* Returns the last opened text; "extra=3" writes 7 characters but reports 10. */
FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    return tm_save_settings(rec, buffer, size);
}

FW_EXPORT void FW_CALL finish(void) { tm_finish(); }

TM_CHECK_EXPORT(init, FwInitFn);
TM_CHECK_EXPORT(create, FwCreateFn);
TM_CHECK_EXPORT(destroy, FwDestroyFn);
TM_CHECK_EXPORT(action, FwActionFn);
TM_CHECK_EXPORT(show, FwShowFn);
TM_CHECK_EXPORT(hide, FwHideFn);
TM_CHECK_EXPORT(open, FwOpenFn);
TM_CHECK_EXPORT(save, FwSaveFn);
TM_CHECK_EXPORT(finish, FwFinishFn);
