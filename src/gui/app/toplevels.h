#pragma once
// The system's top-level windows, as the companion programs and the instance count need them:
// found by title or by window class, asked politely to close. On X11 through the EWMH client
// list and the root's children; where there is no window system to ask, nothing is found.

#include <string>

namespace toplevels {

// Whether a top-level window with exactly this title exists.
bool WindowTitled(const std::string& title);
// Asks the first window with exactly this title to close, as its close button would.
void PostClose(const std::string& title);
// How many programs show top-level windows of this class, this one included, counting up to stopAt.
int CountProgramsWithClass(const std::string& windowClass, int stopAt);

} // namespace toplevels
