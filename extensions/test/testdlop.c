#define _GNU_SOURCE /* dladdr, for sidecar.h */
/* A DLOP that logs every call. Its channel count is 4, or the number written in
   "<its own path>.channels" when that file exists (read at each DLO_getnch). */
#include "sidecar.h"
#include "testlog.h"

#include "flarewave/dlop.h"

FW_EXPORT void FW_CALL DLO_init(void) { tlog("init"); }

FW_EXPORT int32_t FW_CALL DLO_getnch(void) {
    char text[32];
    int n = sidecar_read(".channels", text, (int)sizeof text - 1);
    int32_t channels = 4;
    if (n > 0) {
        text[n] = '\0';
        channels = (int32_t)strtol(text, NULL, 10);
    }
    tlog("getnch");
    return channels;
}

FW_EXPORT const char *FW_CALL DLO_getname(void) {
    tlog("getname");
    return "Test DLOP";
}

FW_EXPORT void FW_CALL DLO_about(void) { tlog("about"); }

FW_EXPORT void FW_CALL DLO_datain(int32_t channel, int32_t level) {
    tlog("datain %d %d", (int)channel, (int)level);
}

FW_EXPORT void FW_CALL DLO_done(void) { tlog("done"); }

TM_CHECK_EXPORT(DLO_init, DloInitFn);
TM_CHECK_EXPORT(DLO_getnch, DloGetnchFn);
TM_CHECK_EXPORT(DLO_getname, DloGetnameFn);
TM_CHECK_EXPORT(DLO_about, DloAboutFn);
TM_CHECK_EXPORT(DLO_datain, DloDatainFn);
TM_CHECK_EXPORT(DLO_done, DloDoneFn);
