#pragma once
// Looking after the SmallPort parallel-port driver, which runs as the service "Smport" and
// comes with its installer "smport" in the program folder. Nothing here opens the driver or
// touches a port: the driver page of the configuration dialog and the start-up question only
// ask the service manager about it and run the installer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/run_program.h"
#include "platform/services.h"

namespace fw {

class TFlarewaveSettings;

class TSmallPort {
public:
    static constexpr uint32_t InvalidHandle = 0xFFFFFFFF;

    explicit TSmallPort(IServiceManager& services) : services_(services) {}
    ~TSmallPort() { CloseDriver(); }
    TSmallPort(const TSmallPort&) = delete;
    TSmallPort& operator=(const TSmallPort&) = delete;

    // No operation opens the device, so the handle stays invalid.
    uint32_t DriverHandle() const { return driverHandle_; }
    void CloseDriver() { driverHandle_ = InvalidHandle; }

    // The service's state; ServiceStopped on any failure, whose code goes to LastError.
    uint32_t QueryServiceState();
    // The driver file's path; empty on failure, whose code goes to LastError.
    std::string QueryDriverPath();
    // The error of the most recent query, 0 when it succeeded.
    uint32_t LastError() const { return lastError_; }

private:
    IServiceManager& services_;
    const std::string serviceName_ = "Smport";
    uint32_t driverHandle_ = InvalidHandle;
    uint32_t lastError_ = 0;
};

// Stopped and paused count as not running; a failed query reads as stopped.
inline bool IsServiceRunning(uint32_t state) { return state != ServiceStopped && state != ServicePaused; }

// What the "Smallport driver" page shows.
struct TSmallPortPage {
    std::string Location; // the driver's path, or a note in parentheses
    bool StartedVisible = false;
    bool StoppedVisible = false;
    std::string InstallAutoCaption;
    std::string InstallManualCaption;
    bool RemoveEnabled = false;
    bool StartEnabled = false;
    bool StopEnabled = false;
    bool operator==(const TSmallPortPage&) const = default;
};

TSmallPortPage QuerySmallPortPage(IServiceManager& services);

enum class TSmallPortCommand { InstallAuto, InstallManual, Remove, Start, Stop };

// The installer's command word.
const char* CommandWord(TSmallPortCommand command);

// What the driver commands run against.
struct TSmallPortSystem {
    IServiceManager* Services;
    IProgramRunner* Runner;
    std::string ProgramFolder; // ends with a separator
};
// The system's service manager and programs, the running executable's folder.
TSmallPortSystem DefaultSmallPortSystem();

// The longest wait for the installer; the UI is blocked meanwhile.
inline constexpr std::chrono::milliseconds SmallPortToolLimit{5000};

// The installer's path in the program folder.
std::string SmallPortToolPath(const std::string& programFolder);

// Runs the installer with the command's word from the program folder, waiting at most
// SmallPortToolLimit. A missing or refused installer does nothing: the page, refreshed
// afterwards, shows the unchanged state. ownerWindow parents any prompt it shows.
void RunSmallPortTool(const TSmallPortSystem& system, TSmallPortCommand command, uintptr_t ownerWindow = 0);
// Clears SmallPortQuery, so the start-up question comes again while the driver is not running,
// then RunSmallPortTool.
void RunSmallPortCommand(TFlarewaveSettings& settings, const TSmallPortSystem& system, TSmallPortCommand command,
                         uintptr_t ownerWindow = 0);

extern const char* const SmallPortStartUpQuestion;

// The start-up rule: unless SmallPortQuery is set, an installed driver that is stopped or paused
// brings the question. Yes sets SmallPortQuery and returns true: the caller then opens the
// configuration dialog on the driver page. No leaves everything, to ask again next time.
bool ApplySmallPortStartUpRule(TFlarewaveSettings& settings, IServiceManager& services,
                               const std::function<bool(const std::string& question)>& askYesNo);

} // namespace fw
