#pragma once
// One processing tick, and the load timer that serves the desktop loads and program switches
// modules ask for: those stop the clock, which a tick may not do.

#include <functional>
#include <string>

#include "engine/module/requests.h"
#include "engine/scenes/services.h"

namespace fw {

// A one-shot timer that calls TTickService::LoadTimerFired; arming it again restarts it.
class ILoadTimer {
public:
    virtual ~ILoadTimer() = default;
    virtual void Arm(int intervalMs) = 0;
};

class TTickService {
public:
    using Pass = std::function<void()>;
    // Opens the file as the current desktop; stops the clock itself.
    using DesktopOpener = std::function<void(const std::string&)>;

    // Makes its request state the active one for the host callbacks while it exists.
    // interval gives the settings' Interval; the load timer must outlive the service.
    TTickService(Pass pass, std::function<int()> interval, ILoadTimer& loadTimer,
                 DesktopOpener openDesktop);
    ~TTickService();
    TTickService(const TTickService&) = delete;
    TTickService& operator=(const TTickService&) = delete;

    // Null: none yet, so no scene advances and no programs.
    void SetSceneService(ISceneService* scenes) { scenes_ = scenes; }
    void SetProgramService(IProgramService* programs) { programs_ = programs; }
    void SetPass(Pass pass) { pass_ = std::move(pass); }

    THostRequests& Requests() { return requests_; }
    const THostRequests& Requests() const { return requests_; }

    // Main thread, from the clock: the pass, then the requests it left.
    void ProcessTick();
    // Main thread, outside any tick: one program switch, or else the pending desktop.
    void LoadTimerFired();

private:
    THostRequests requests_;
    Pass pass_;
    std::function<int()> interval_;
    ILoadTimer& loadTimer_;
    DesktopOpener openDesktop_;
    ISceneService* scenes_ = nullptr;
    IProgramService* programs_ = nullptr;
};

} // namespace fw
