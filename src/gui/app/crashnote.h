#pragma once
// The start after a crash: the note the crash handler left names the module that was in a call,
// and the user may open the show without it.

namespace fw {
struct TCrashNote;
}
class QWidget;

// Tells what the note says and asks whether to open the show without that module; true: leave
// it out (set the desktop's SkipModuleId to the note's ModuleId for the opening).
bool OfferCrashNote(QWidget* parent, const fw::TCrashNote& note);
