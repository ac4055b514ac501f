#include "engine/hardware/smallport.h"

#include "engine/core/settings.h"
#include "platform/files.h"

namespace fw {

uint32_t TSmallPort::QueryServiceState() {
    uint32_t state = ServiceStopped;
    lastError_ = services_.QueryState(serviceName_, state);
    // Tests the error again so that a value written by a failed query is not passed on.
    return lastError_ == 0 ? state : ServiceStopped;
}

std::string TSmallPort::QueryDriverPath() {
    std::string path;
    lastError_ = services_.QueryBinaryPath(serviceName_, path);
    return lastError_ == 0 ? path : std::string();
}

TSmallPortPage QuerySmallPortPage(IServiceManager& services) {
    TSmallPort port(services);
    TSmallPortPage page;
    page.Location = port.QueryDriverPath();
    // Kept in a local because QueryServiceState below overwrites LastError.
    const uint32_t error = port.LastError();
    if (error == ErrorServiceDoesNotExist)
        page.Location = "(smport.sys not found)";
    else if (error != 0)
        page.Location = "(error " + std::to_string(error) + ")";
    // Any error ends here, not just a missing service: both state marks stay hidden, Remove, Start
    // and Stop stay disabled, and the captions offer an installation.
    if (error != 0) {
        page.InstallAutoCaption = "&Install driver (auto start)";
        page.InstallManualCaption = "&Install driver (manual start)";
        return page;
    }
    // If this second query fails, the state reads as stopped and the page offers Start.
    const bool running = IsServiceRunning(port.QueryServiceState());
    page.StartedVisible = running;
    page.StoppedVisible = !running;
    page.InstallAutoCaption = "R&epair driver (auto start)";
    page.InstallManualCaption = "R&epair driver (manual start)";
    page.RemoveEnabled = true;
    page.StartEnabled = !running;
    page.StopEnabled = running;
    return page;
}

const char* CommandWord(TSmallPortCommand command) {
    switch (command) {
    case TSmallPortCommand::InstallAuto: return "installauto";
    case TSmallPortCommand::InstallManual: return "installmanual";
    case TSmallPortCommand::Remove: return "remove";
    case TSmallPortCommand::Start: return "start";
    case TSmallPortCommand::Stop: return "stop";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

TSmallPortSystem DefaultSmallPortSystem() {
    return {&SystemServiceManager(), &SystemProgramRunner(), ExecutableFolder()};
}

std::string SmallPortToolPath(const std::string& programFolder) { return programFolder + ExecutableName("smport"); }

void RunSmallPortTool(const TSmallPortSystem& system, TSmallPortCommand command, uintptr_t ownerWindow) {
    TProgramRun run;
    run.Program = SmallPortToolPath(system.ProgramFolder);
    run.Arguments = {CommandWord(command)};
    run.WorkingFolder = system.ProgramFolder;
    run.Limit = SmallPortToolLimit;
    run.OwnerWindow = ownerWindow;
    // Whether it worked shows in the refreshed page alone.
    system.Runner->Run(run);
}

void RunSmallPortCommand(TFlarewaveSettings& settings, const TSmallPortSystem& system, TSmallPortCommand command,
                         uintptr_t ownerWindow) {
    // Cleared before the run, so it is cleared whatever the installer does.
    settings.SmallPortQuery = false;
    RunSmallPortTool(system, command, ownerWindow);
}

const char* const SmallPortStartUpQuestion =
    "The SmallPort driver is required for using some modules, but it isn't running.\r\n\r\n"
    "Would you like to go to the configuration dialog to adjust its settings?";

bool ApplySmallPortStartUpRule(TFlarewaveSettings& settings, IServiceManager& services,
                               const std::function<bool(const std::string& question)>& askYesNo) {
    if (settings.SmallPortQuery) return false;
    // Only a driver that is there and stopped is asked about: one that is not installed, or a
    // service manager that cannot be asked, would hold every start, an unattended one too, at a
    // question about software this machine does not have.
    TSmallPort port(services);
    // The query has to come before LastError, which is 0 in a new TSmallPort and would hide a
    // failure.
    const uint32_t state = port.QueryServiceState();
    if (port.LastError() != 0 || IsServiceRunning(state)) return false;
    if (!askYesNo(SmallPortStartUpQuestion)) return false;
    // Silences the question at later calls until RunSmallPortCommand clears the setting.
    settings.SmallPortQuery = true;
    return true;
}

} // namespace fw
