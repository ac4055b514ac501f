/* The menu entry of the component input (or output) module. The program makes these modules
   itself: a desktop names them by this file's name, and the catalog finds its own entry of that
   name first, so only init is ever called here. Built twice, as in_compin.dll and out_compout.dll. */
#include "fw_plugin.h"

#ifdef COMPONENT_OUTPUT
FW_INIT_EXPORT("OComponent output|Components")
#else
FW_INIT_EXPORT("IComponent input|Components")
#endif
