#pragma once
// The service manager and the program runner as SmallPort sees them, scripted: the manager
// answers what the test set, the runner records each run and may change the manager's answers,
// as the real installer changes the driver.

#include <functional>
#include <string>
#include <vector>

#include "platform/run_program.h"
#include "platform/services.h"

namespace fwtest {

struct FakeServiceManager final : fw::IServiceManager {
    uint32_t pathError = 0;
    std::string path = "C:\\WINDOWS\\system32\\drivers\\smport.sys";
    uint32_t stateError = 0;
    uint32_t state = fw::ServiceStopped;
    std::vector<std::string> asked; // the service names queried

    uint32_t QueryState(const std::string& service, uint32_t& out) override {
        asked.push_back(service);
        if (stateError == 0) out = state;
        return stateError;
    }
    uint32_t QueryBinaryPath(const std::string& service, std::string& out) override {
        asked.push_back(service);
        if (pathError == 0) out = path;
        return pathError;
    }
    void NotInstalled() { pathError = stateError = fw::ErrorServiceDoesNotExist; }
    void Installed(uint32_t newState) {
        pathError = stateError = 0;
        state = newState;
    }
};

struct FakeProgramRunner final : fw::IProgramRunner {
    std::vector<fw::TProgramRun> runs;
    std::function<void(const fw::TProgramRun&)> effect;

    fw::TProgramResult Run(const fw::TProgramRun& run) override {
        runs.push_back(run);
        if (effect) effect(run);
        fw::TProgramResult result;
        result.Started = result.Finished = true;
        result.ExitCode = 0;
        return result;
    }
};

} // namespace fwtest
