/* Takes part in scenes: its scene data is its level as text. Whatever arrives, it sends all
   samples at its level, so a recall shows downstream. */
#include "testmodule.h"

typedef struct SceneModule {
    TestModule base;
    char *scene; /* data of the last openscene, given back verbatim by savescene; null: "level=N" */
} SceneModule;

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return tm_init("PScene|Test", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TestModule *m = tm_create(sizeof(SceneModule), panel, "Scene", 1, 1, "in|", "out|");
    return m ? &m->rec : NULL;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) {
    free(((SceneModule *)rec)->scene);
    tm_destroy(rec);
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    TestModule *m = tm_of(rec);
    tm_fill(values, m->level);
    tm_log_action(m, input, output, linkedInputs, linkedOutputs, values);
    return 1;
}

FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    SceneModule *s = (SceneModule *)rec;
    free(s->scene);
    s->scene = NULL;
    tm_open(rec, settings);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    return tm_save_level(rec, buffer, size);
}

/* The level is read from "level=N" up to the first character that is no digit, so data such
   as "level=7|rest" recalls level 7 and is kept whole. */
FW_EXPORT void FW_CALL openscene(TModuleRecord *rec, const char *data, int32_t fadeTimeMs,
                                 int32_t reserved) {
    SceneModule *s = (SceneModule *)rec;
    char *copy = tm_strdup(data);
    if (copy) {
        free(s->scene);
        s->scene = copy;
    }
    s->base.level = tm_setting_int(data, "level", s->base.level);
    tm_log(&s->base, "openscene %s fade=%d %d", data, (int)fadeTimeMs, (int)reserved);
}

FW_EXPORT int32_t FW_CALL savescene(TModuleRecord *rec, char *buffer, int32_t size) {
    SceneModule *s = (SceneModule *)rec;
    char text[32];
    snprintf(text, sizeof text, "level=%d", s->base.level);
    tm_log(&s->base, "savescene");
    return tm_write_saved(s->scene ? s->scene : text, buffer, size);
}

FW_EXPORT void FW_CALL finish(void) { tm_finish(); }

TM_CHECK_EXPORT(init, FwInitFn);
TM_CHECK_EXPORT(create, FwCreateFn);
TM_CHECK_EXPORT(destroy, FwDestroyFn);
TM_CHECK_EXPORT(action, FwActionFn);
TM_CHECK_EXPORT(open, FwOpenFn);
TM_CHECK_EXPORT(save, FwSaveFn);
TM_CHECK_EXPORT(openscene, FwOpenSceneFn);
TM_CHECK_EXPORT(savescene, FwSaveSceneFn);
TM_CHECK_EXPORT(finish, FwFinishFn);
