// The settings views of the live modules, made with the host's Qt in the details window that
// show() receives. Qt-free, so the modules include it whether or not a view is built.
#pragma once

#include "live_module.h"

namespace live {

// A form of the fields, one row each: a slider with a number box, or a choice of names, with a
// note below them that tells what the module does. Keeps the values in step both ways. Returns
// the view, or null when the window is none of this process's Qt widgets.
void* ShowFieldsView(void* window, Field* fields, int count, const char* objectName, const char* note);

} // namespace live
