/* A source whose one output carries a level that follows a slow sine. */
#include <math.h>

#include "fw_plugin.h"
#include "fw_settings.h"
#ifdef FW_HAS_VIEW
#include "wave_view.h"
#endif

typedef struct Wave {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int32_t period;    /* passes per cycle */
    int32_t phase;     /* passes into the current cycle */
    void *view;        /* the settings view while the details window shows it */
} Wave;

/* "period=N": N in 1..1000000, else the default. */
static const FwSetting Period = {"period", FW_SETTING_INT, 1, 1000000, 400, 0, NULL, 0};

FW_INIT_EXPORT("IWave|Generators")

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Wave *w = (Wave *)fw_calloc_module(sizeof *w, panel, "Wave", 0, "", 1, "wave|");
    if (!w) return NULL;
    w->rec.HasSettings = FW_VIEW_FLAG;
    w->period = Period.fallback;
    return &w->rec;
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs;
    Wave *w = (Wave *)rec;
    w->phase %= w->period; /* the period may have shrunk under the phase */
    const double turn = 6.283185307179586 * (double)w->phase / (double)w->period;
    const double half = FW_MAX_LEVEL / 2.0;
    fw_fill_values(values, fw_clamp_level((long)(half + half * sin(turn) + 0.5)));
    /* One output, so one call per pass: the phase moves once a pass. */
    w->phase = (w->phase + 1) % w->period;
    return 1;
}

FW_EXPORT void FW_CALL show(TModuleRecord *rec, void *window) {
#ifdef FW_HAS_VIEW
    Wave *w = (Wave *)rec;
    if (!w->view) w->view = wave_view_show(window, &w->period);
#else
    (void)rec; (void)window;
#endif
}

FW_EXPORT void FW_CALL hide(TModuleRecord *rec) {
    Wave *w = (Wave *)rec;
    fw_delete_view(w->view);
    w->view = NULL;
}

FW_ONE_SETTING_EXPORTS(Wave, period, Period)
