#pragma once
// The system's service manager, asked about one service at a time. Results and error codes are
// numbered as the Windows service control manager numbers them on every platform, so callers
// and users see the same codes everywhere.
//
// Windows: the service control manager. Elsewhere: systemd, through systemctl; a service's unit
// is its name in lower case with ".service" ("Smport" is smport.service), and systemd's answers
// map onto the Windows codes:
//   LoadState not-found                  error 1060 (the service does not exist)
//   systemctl missing or failing         error 1722 (the service manager cannot be reached)
//   systemctl silent for 5 s             error 1053 (no timely answer)
//   output without a LoadState           error 13 (invalid data)
//   FreezerState frozen/freezing/thawing state 7/6/5 (paused, pause and continue pending)
//   ActiveState active or reloading      state 4 (running)
//   ActiveState activating/deactivating  state 2/3 (start and stop pending)
//   any other ActiveState                state 1 (stopped)
// The binary path is the program of the unit's ExecStart, else the unit file.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace fw {

enum : uint32_t {
    ServiceStopped = 1,
    ServiceStartPending = 2,
    ServiceStopPending = 3,
    ServiceRunning = 4,
    ServiceContinuePending = 5,
    ServicePausePending = 6,
    ServicePaused = 7,
};

enum : uint32_t {
    ErrorInvalidData = 13,
    ErrorServiceRequestTimeout = 1053,
    ErrorServiceDoesNotExist = 1060,
    ErrorServiceManagerUnreachable = 1722,
};

class IServiceManager {
public:
    virtual ~IServiceManager() = default;
    // 0 with the service's current state, or the error code of the call that failed.
    virtual uint32_t QueryState(const std::string& service, uint32_t& state) = 0;
    // 0 with the path of the service's program (its driver file for a driver), or the error code.
    virtual uint32_t QueryBinaryPath(const std::string& service, std::string& path) = 0;
};

IServiceManager& SystemServiceManager();

#ifndef _WIN32
// The systemd form through the systemctl given (a path, or a name looked up on the search path),
// which is ended when it has not answered within the limit.
std::unique_ptr<IServiceManager> MakeSystemdServiceManager(std::string systemctl,
                                                           std::chrono::milliseconds limit = std::chrono::seconds(5));
// The unit of a service; empty when the name cannot be one (it would not reach systemctl).
std::string UnitOfService(const std::string& service);
#endif

} // namespace fw
