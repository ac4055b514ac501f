/* A source that uses the host callbacks: each action carries out the requests its settings
   list, in order (see README.md). */
#include "testmodule.h"

typedef struct HostModule {
    TestModule base;
    THostCallbacks callbacks;
    FwSelectProgramFn selectProgram; /* the cell the host writes SelectProgram into */
    int acted;                       /* an action has come since create */
    int requested;                   /* requests made since the last open ("once") */
} HostModule;

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return tm_init("IHost|Test", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    HostModule *h = (HostModule *)tm_create(sizeof(HostModule), panel, "Host", 0, 1, "", "out|");
    if (!h) return NULL;
    h->callbacks.Filled = 0;
    h->callbacks.NextScene = NULL;
    h->callbacks.NextProgram = NULL;
    h->callbacks.SetFadeTime = NULL;
    h->callbacks.SelectProgramSlot = &h->selectProgram;
    h->selectProgram = NULL;
    h->base.rec.HostCallbacks = &h->callbacks;
    return &h->base.rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { tm_destroy(rec); }

/* Runs one request item; an item whose callback the host has not given is logged as skipped. */
static void request(HostModule *h, const char *item, size_t length) {
    const TestModule *m = &h->base;
    const THostCallbacks *cb = &h->callbacks;
    if (length == 5 && strncmp(item, "scene", 5) == 0) {
        if (cb->NextScene) cb->NextScene();
        tm_log(m, "%s scene", cb->NextScene ? "call" : "skip");
    } else if (length == 7 && strncmp(item, "program", 7) == 0) {
        if (cb->NextProgram) cb->NextProgram();
        tm_log(m, "%s program", cb->NextProgram ? "call" : "skip");
    } else if (strncmp(item, "fade=", 5) == 0) {
        int fade = (int)strtol(item + 5, NULL, 10);
        if (cb->SetFadeTime) cb->SetFadeTime(fade);
        tm_log(m, "%s fade=%d", cb->SetFadeTime ? "call" : "skip", fade);
    } else if (strncmp(item, "select=", 7) == 0) {
        char *rest = NULL;
        int index = (int)strtol(item + 7, &rest, 10);
        int absolute = (rest && *rest == ':') ? (int)strtol(rest + 1, NULL, 10) : 0;
        if (h->selectProgram) h->selectProgram(index, (uint8_t)absolute);
        tm_log(m, "%s select=%d:%d", h->selectProgram ? "call" : "skip", index, absolute);
    }
}

/* "once" among the items before any load=: requests only at the first action after open. */
static int has_once(const char *item) {
    while (*item && strncmp(item, "load=", 5) != 0) {
        const char *end = strchr(item, ',');
        size_t length = end ? (size_t)(end - item) : strlen(item);
        if (length == 4 && strncmp(item, "once", 4) == 0) return 1;
        if (!end) break;
        item = end + 1;
    }
    return 0;
}

static void run_requests(HostModule *h) {
    const char *item = h->base.settings;
    while (*item) {
        /* load= takes the rest of the text, so a file name may hold commas. */
        if (strncmp(item, "load=", 5) == 0) {
            if (h->base.rec.LoadDesktop) h->base.rec.LoadDesktop(item + 5);
            tm_log(&h->base, "%s load=%s", h->base.rec.LoadDesktop ? "call" : "skip", item + 5);
            return;
        }
        const char *end = strchr(item, ',');
        size_t length = end ? (size_t)(end - item) : strlen(item);
        request(h, item, length);
        if (!end) return;
        item = end + 1;
    }
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    HostModule *h = (HostModule *)rec;
    if (!h->acted) {
        h->acted = 1;
        tm_log(&h->base, "first filled=%d slot=%d load=%d", (int)h->callbacks.Filled,
               h->selectProgram ? 1 : 0, rec->LoadDesktop ? 1 : 0);
    }
    tm_fill(values, h->base.level);
    tm_log_action(&h->base, input, output, linkedInputs, linkedOutputs, values);
    if (!has_once(h->base.settings) || !h->requested) run_requests(h);
    h->requested = 1;
    return 1;
}

FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    ((HostModule *)rec)->requested = 0;
    tm_open(rec, settings);
}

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
