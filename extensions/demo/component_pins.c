/* The menu entry of the component input (or output) module. The program makes these modules
   itself: a desktop names them by this file's name, and the catalog finds its own entry of that
   name first, so only init is ever called here. Built twice, as in_compin.dll and out_compout.dll. */
#include "demo_module.h"

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) {
#ifdef COMPONENT_OUTPUT
    return demo_entry("OComponent output|Components", buffer, size);
#else
    return demo_entry("IComponent input|Components", buffer, size);
#endif
}
