/*
 * Flarewave DLOP interface: a light-output plug-in that takes one level per channel.
 *
 * A DLOP is a shared library (named "*.dll" on every platform) in the program folder or in its
 * dlop/ folder. A library is a DLOP when it exports DLO_getname. Each module that uses it loads
 * it itself and calls, at creation: DLO_init, DLO_getname, DLO_getnch, then DLO_datain(n, 0)
 * for every channel n from 1. All calls come from the host's main thread.
 */
#ifndef FLAREWAVE_DLOP_H
#define FLAREWAVE_DLOP_H

#include "module.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Optional: once per module, right after loading. */
typedef void (FW_CALL *DloInitFn)(void);
/* Required: the channel count; only its low 8 bits count (0..255). */
typedef int32_t (FW_CALL *DloGetnchFn)(void);
/* Required: the name shown as the module's title; must stay valid while the module exists. */
typedef const char *(FW_CALL *DloGetnameFn)(void);
/* Optional: the user clicked the module's settings button; show an about window. */
typedef void (FW_CALL *DloAboutFn)(void);
/* Required: a channel (from 1) took a new level: 0 for dark, else the 8-bit level + 1, and 1
   again for full (255), as existing DLOPs expect. Only changes are sent. */
typedef void (FW_CALL *DloDatainFn)(int32_t channel, int32_t level);
/* Optional: the module is destroyed; the library is freed right after. */
typedef void (FW_CALL *DloDoneFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* FLAREWAVE_DLOP_H */
