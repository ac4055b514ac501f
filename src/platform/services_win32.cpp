/*
 * Answers service queries from the Windows service control manager. Each query opens the manager,
 * then the service with only the right it needs, and returns the system's error code if a step
 * fails. ServiceHandle closes both handles on every way out.
 */
#include "platform/services.h"

#include <windows.h>

#include <vector>

namespace fw {

namespace {

// May hold null after a failed open, and then closes nothing. Copying is barred because two owners
// would close the same handle twice.
class ServiceHandle {
public:
    explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
    ~ServiceHandle() {
        if (handle_) CloseServiceHandle(handle_);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    explicit operator bool() const { return handle_ != nullptr; }
    SC_HANDLE get() const { return handle_; }

private:
    SC_HANDLE handle_;
};

class ServiceControlManager final : public IServiceManager {
public:
    uint32_t QueryState(const std::string& service, uint32_t& state) override {
        ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        // The error is read before the destructors run, so closing a handle cannot overwrite it.
        if (!manager) return GetLastError();
        ServiceHandle handle(OpenServiceA(manager.get(), service.c_str(), SERVICE_QUERY_STATUS));
        if (!handle) return GetLastError();
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(handle.get(), &status)) return GetLastError();
        state = status.dwCurrentState;
        return 0;
    }

    uint32_t QueryBinaryPath(const std::string& service, std::string& path) override {
        ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!manager) return GetLastError();
        ServiceHandle handle(OpenServiceA(manager.get(), service.c_str(), SERVICE_QUERY_CONFIG));
        if (!handle) return GetLastError();
        DWORD needed = 0;
        // Called without a buffer to learn the size; the expected outcome is failure with
        // ERROR_INSUFFICIENT_BUFFER.
        QueryServiceConfigA(handle.get(), nullptr, 0, &needed);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return GetLastError();
        std::vector<unsigned char> buffer(needed);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        if (!QueryServiceConfigA(handle.get(), config, needed, &needed)) return GetLastError();
        // The name points into buffer, so it is copied into path before the buffer goes.
        path = config->lpBinaryPathName ? config->lpBinaryPathName : "";
        return 0;
    }
};

} // namespace

IServiceManager& SystemServiceManager() {
    static ServiceControlManager manager;
    return manager;
}

} // namespace fw
