/* A source whose one output carries a level that follows a slow sine. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo_module.h"
#ifdef WAVE_HAS_VIEW
#include "wave_view.h"
#endif

#define WAVE_TOP 5119
#define WAVE_DEFAULT_PERIOD 400
#define WAVE_MAX_PERIOD 1000000

typedef struct Wave {
    TModuleRecord rec; /* first: the record's address is the instance's */
    int32_t period;    /* passes per cycle */
    int32_t phase;     /* passes into the current cycle */
    void *view;        /* the settings view while the details window shows it */
} Wave;

static Wave *wave_of(TModuleRecord *rec) { return (Wave *)rec->Data; }

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
    return demo_entry("IWave|Generators", buffer, size);
}

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    Wave *w = calloc(1, sizeof *w);
    if (!w) return NULL;
    TModuleRecord *rec = &w->rec;
    demo_record(rec, panel, "Wave", 0, "", 1, "wave|", w);
#ifdef WAVE_HAS_VIEW
    rec->HasSettings = 1;
#endif
    w->period = WAVE_DEFAULT_PERIOD;
    w->phase = 0;
    return rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(wave_of(rec)); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs;
    Wave *w = wave_of(rec);
    const double turn = 6.283185307179586 * (double)w->phase / (double)w->period;
    const double half = WAVE_TOP / 2.0;
    int level = (int)(half + half * sin(turn) + 0.5);
    if (level < 0) level = 0;
    if (level > WAVE_TOP) level = WAVE_TOP;
    for (int i = 0; i < FW_VALUE_COUNT; ++i) values[i] = (FwValue)level;
    /* One output, so one call per pass: the phase moves once a pass. */
    w->phase = (w->phase + 1) % w->period; /* the period may have shrunk under the phase */
    return 1;
}

FW_EXPORT void FW_CALL show(TModuleRecord *rec, void *window) {
#ifdef WAVE_HAS_VIEW
    Wave *w = wave_of(rec);
    if (!w->view) w->view = wave_view_show(window, &w->period);
#else
    (void)rec; (void)window;
#endif
}

FW_EXPORT void FW_CALL hide(TModuleRecord *rec) {
#ifdef WAVE_HAS_VIEW
    Wave *w = wave_of(rec);
    if (w->view) wave_view_hide(w->view);
    w->view = NULL;
#else
    (void)rec;
#endif
}

/* "period=N"; anything else, or N out of 1..1000000, gives the default. */
FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    Wave *w = wave_of(rec);
    long period = 0;
    if (!demo_read_setting(settings, "period", &period) || period < 1 || period > WAVE_MAX_PERIOD)
        period = WAVE_DEFAULT_PERIOD;
    w->period = (int32_t)period;
    w->phase %= w->period;
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    char text[32];
    int32_t n = (int32_t)snprintf(text, sizeof text, "period=%ld", (long)wave_of(rec)->period);
    if (n > size) n = size;
    memcpy(buffer, text, (size_t)n);
    return n;
}
