/*
 * Starts the companion programs that the settings ask for, and asks them to close again at the
 * end. A companion is recognised by its window title, so one that is already open is not started a
 * second time.
 */
#include "gui/app/companions.h"

#include <chrono>

#include "engine/core/settings.h"
#include "gui/app/toplevels.h"
#include "platform/files.h"
#include "platform/run_program.h"

namespace {

void Launch(bool wanted, const std::string& title, const std::string& program, const std::string& folder) {
    if (!wanted || toplevels::WindowTitled(title)) return;
    fw::TProgramRun run;
    run.Program = folder + fw::ExecutableName(program);
    run.WorkingFolder = folder;
    run.Limit = std::chrono::milliseconds(0); // started, not waited for
    fw::RunProgram(run);                      // a companion that cannot start is no error
}

void Close(bool wanted, const std::string& title, int instances) {
    // The count includes the caller's own window: 1 means the last instance, while 2 leaves the
    // companions open.
    if (wanted && instances < 2 && toplevels::WindowTitled(title)) toplevels::PostClose(title);
}

} // namespace

void LaunchCompanions(const fw::TFlarewaveSettings& settings, const std::string& programFolder) {
    Launch(settings.LaunchPulsetap, "Pulsetap", "pulsetap", programFolder);
    Launch(settings.LaunchUnibridge, "Unibridge", "unibridge", programFolder);
}

void CloseCompanions(const fw::TFlarewaveSettings& settings) {
    // Counted once, before either request, so both companions are judged by the same number.
    const int instances = toplevels::CountProgramsWithClass(MainWindowClass, 2);
    Close(settings.CloseUnibridge, "Unibridge", instances);
    Close(settings.ClosePulsetap, "Pulsetap", instances);
}
