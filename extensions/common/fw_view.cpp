// The part of the kit that needs the program's Qt: built into every plug-in with views.
#include "fw_view.h"

#include "fw_plugin.h"

extern "C" void fw_delete_view(void* view) { delete static_cast<QWidget*>(view); }
