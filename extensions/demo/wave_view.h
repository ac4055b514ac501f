/* The wave's settings view, built with the host's Qt in the details window show() receives. */
#ifndef FLAREWAVE_WAVE_VIEW_H
#define FLAREWAVE_WAVE_VIEW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the view in the window and keeps *period in step with it; returns the view, or null
   when the window is none of this process's Qt widgets. fw_delete_view takes it down. */
void *wave_view_show(void *window, int32_t *period);

#ifdef __cplusplus
}
#endif

#endif /* FLAREWAVE_WAVE_VIEW_H */
