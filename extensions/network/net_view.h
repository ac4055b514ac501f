// The settings view of a network output, built with the host's Qt in the details window.
#pragma once

#include "dmx_input.h"
#include "net_core.h"

namespace fwnet {

// Builds the view in the window and applies every change to the instance at once; returns the
// view, or null when the window is none of this process's Qt widgets.
void* ShowView(Instance& instance, void* window);
// The same for a network input: its settings and the senders it hears.
void* ShowInputView(InputInstance& instance, void* window);

} // namespace fwnet
