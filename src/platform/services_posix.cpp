/*
 * Answers service queries by running systemctl show once for each query and translating its text.
 * Both queries go through Show, which turns the service name into a unit with UnitOfService, runs
 * the tool under the time limit and splits the output into a property map. StateOf or
 * ProgramOfExecStart then picks the answer out of that map. No result is kept between calls.
 */
#include "platform/services.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/run_program.h"

namespace fw {

namespace {

using Properties = std::map<std::string, std::string>;

uint32_t StateOf(const Properties& unit) {
    static const std::map<std::string, uint32_t> freezer{
        {"frozen", ServicePaused}, {"freezing", ServicePausePending}, {"thawing", ServiceContinuePending}};
    static const std::map<std::string, uint32_t> active{{"active", ServiceRunning},
                                                        {"reloading", ServiceRunning},
                                                        {"activating", ServiceStartPending},
                                                        {"deactivating", ServiceStopPending}};
    auto get = [&](const char* key) {
        auto it = unit.find(key);
        return it == unit.end() ? std::string() : it->second;
    };
    // The freezer is asked first because a frozen unit can still be active: frozen with active
    // gives 7, not 4. Values outside the map fall through to ActiveState.
    if (auto it = freezer.find(get("FreezerState")); it != freezer.end()) return it->second;
    if (auto it = active.find(get("ActiveState")); it != active.end()) return it->second;
    return ServiceStopped;
}

// "{ path=/usr/sbin/x ; argv[]=/usr/sbin/x -d ; ... }": the path of the first command.
std::string ProgramOfExecStart(const std::string& execStart) {
    size_t at = execStart.find("path=");
    if (at == std::string::npos) return {};
    // Skips the five characters of "path=". In "{ path=/usr/sbin/x ; ..." the path starts at 7 and
    // " ;" is found at 18, which leaves 11 characters.
    at += 5;
    size_t end = execStart.find(" ;", at);
    return execStart.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class SystemdServiceManager final : public IServiceManager {
public:
    SystemdServiceManager(std::string systemctl, std::chrono::milliseconds limit)
        : systemctl_(std::move(systemctl)), limit_(limit) {}

    uint32_t QueryState(const std::string& service, uint32_t& state) override {
        Properties unit;
        uint32_t error = Show(service, unit);
        // On an error the caller's state is left untouched.
        if (error == 0) state = StateOf(unit);
        return error;
    }

    uint32_t QueryBinaryPath(const std::string& service, std::string& path) override {
        Properties unit;
        uint32_t error = Show(service, unit);
        if (error != 0) return error;
        // Indexing the map yields an empty string for a missing property, so a unit without
        // ExecStart falls back to its unit file.
        path = ProgramOfExecStart(unit["ExecStart"]);
        if (path.empty()) path = unit["FragmentPath"];
        return 0;
    }

private:
    uint32_t Show(const std::string& service, Properties& unit) {
        std::string name = UnitOfService(service);
        // A name that cannot be a unit is reported as a missing service without starting a
        // process.
        if (name.empty()) return ErrorServiceDoesNotExist;
        TProgramRun run;
        run.Program = systemctl_;
        run.Arguments = {"show", "--no-pager", "--property=LoadState,ActiveState,FreezerState,ExecStart,FragmentPath",
                         "--", name};
        run.Limit = limit_;
        run.CaptureOutput = true;
        run.KillAfterLimit = true;
        TProgramResult result = RunProgram(run);
        if (!result.Started) return ErrorServiceManagerUnreachable;
        if (!result.Finished) return ErrorServiceRequestTimeout;
        // show answers 0 for a unit it does not know; anything else means it reached no manager.
        if (result.ExitCode != 0) return ErrorServiceManagerUnreachable;
        size_t start = 0;
        while (start < result.Output.size()) {
            size_t end = result.Output.find('\n', start);
            if (end == std::string::npos) end = result.Output.size();
            std::string line = result.Output.substr(start, end - start);
            // Only the first equals sign splits the line, since the ExecStart value contains more
            // of them. For a repeated key, emplace keeps the first value.
            if (size_t equals = line.find('='); equals != std::string::npos)
                unit.emplace(line.substr(0, equals), line.substr(equals + 1));
            start = end + 1;
        }
        auto load = unit.find("LoadState");
        if (load == unit.end() || load->second.empty()) return ErrorInvalidData;
        if (load->second == "not-found") return ErrorServiceDoesNotExist;
        return 0;
    }

    std::string systemctl_;
    std::chrono::milliseconds limit_;
};

} // namespace

// "Smport" gives "smport.service", while "", "-x", "a b" and "a/b" give an empty string. The
// lambdas take unsigned char because isalnum and tolower are undefined for negative values.
std::string UnitOfService(const std::string& service) {
    auto allowed = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '@' || c == ':'; };
    if (service.empty() || service.front() == '-' || !std::all_of(service.begin(), service.end(), allowed)) return {};
    std::string unit = service;
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
    return unit + ".service";
}

std::unique_ptr<IServiceManager> MakeSystemdServiceManager(std::string systemctl, std::chrono::milliseconds limit) {
    return std::make_unique<SystemdServiceManager>(std::move(systemctl), limit);
}

IServiceManager& SystemServiceManager() {
    // Built on the first call, so the returned reference stays valid until the program's statics
    // are destroyed.
    static SystemdServiceManager manager("systemctl", std::chrono::seconds(5));
    return manager;
}

} // namespace fw
