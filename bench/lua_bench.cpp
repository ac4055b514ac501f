// A one-line script's action: the host's way (compiled once, globals set through the C API)
// against the way that compiles text for every global and runs the file from disk each time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/core/values.h"
#include "engine/core/time.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "engine/kinds/lua_runtime.h"
#include "repeated_runs.h"
#include "../tests/common/temp_folder.h"

namespace {

using namespace fw;

constexpr const char* Script = "-- flarewave=1.0\n-- title=Double\n-- caption=Double\n-- input1=In\n"
                               "-- output1=Out\nbridge = bridge * 2\n";

// A program folder with the script in its lua folder, written once for the whole run.
struct TScriptFolder {
    fwtest::TempFolder folder{"fw-lua-bench-"};
    const std::filesystem::path& root = folder.Dir();
    TScriptFolder() {
        std::filesystem::create_directories(root / "lua");
        std::ofstream(root / "lua" / "double.lua", std::ios::binary) << Script;
        // An old file, as a show's scripts are: a fresh one is also compared by its text.
        std::filesystem::last_write_time(root / "lua" / "double.lua",
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    std::string Path() const { return (root / "lua" / "double.lua").string(); }
};

TScriptFolder& Folder() {
    static TScriptFolder folder;
    return folder;
}

double referenceResult = 0;

int ReferenceOutput(lua_State* state) {
    referenceResult = lua_tonumber(state, lua_gettop(state));
    return 0;
}

uint8_t ReferenceAction(lua_State* state, const std::string& path, FwValue* values) {
    char chunk[32];
    LuaDoString(state, "connected = 1");
    std::snprintf(chunk, sizeof chunk, "bridge = %d", MeanOf1024(values));
    LuaDoString(state, chunk);
    LuaDoString(state, "channel = 1");
    LuaDoFile(state, path.c_str());
    LuaDoString(state, "dooutput(bridge)");
    double result = std::clamp(referenceResult, 0.0, 5119.0);
    std::fill(values, values + FW_VALUE_COUNT, static_cast<FwValue>(result));
    return 1;
}

void BM_lua_action_reference(benchmark::State& state) {
    lua_State* lua = NewLuaState();
    RegisterLuaFunction(lua, "dooutput", ReferenceOutput);
    std::string path = Folder().Path();
    ValueArray values;
    FillValues(values, 1000);
    for (auto _ : state) {
        ReferenceAction(lua, path, values.data());
        benchmark::DoNotOptimize(values.data());
    }
    FillValues(values, 1000);
    ReferenceAction(lua, path, values.data());
    if (values[0] != 2000) state.SkipWithError("the reference did not double the value");
    CloseLuaState(lua);
}

void BM_lua_action_project(benchmark::State& state) {
    TCatalog catalog(Folder().root.string() + "/");
    catalog.Discover();
    TFlarewaveSettings settings{TFlarewaveSettings::NoRegistry{}};
    TStandardHost host(settings, catalog);
    TDesktop desktop(host);
    TModule& m = desktop.AddModule(0, true, "1", "double.lua", 0);
    const TModuleOps& ops = m.Ops();
    ValueArray values;
    FillValues(values, 1000);
    // Actions run inside a pass, which reads the clock once: the file is looked at once per
    // pass, not per action.
    TPassClock pass;
    for (auto _ : state) {
        ops.action(m.Rec(), 1, 1, "", "", values.data());
        benchmark::DoNotOptimize(values.data());
    }
    FillValues(values, 1000);
    ops.action(m.Rec(), 1, 1, "", "", values.data());
    if (values[0] != 2000) state.SkipWithError("the module did not double the value");
}

void PrintRatio(const fwbench::TFigureReporter& figures, std::ostream& out) {
    double reference = figures.Median("BM_lua_action_reference"), project = figures.Median("BM_lua_action_project");
    if (reference <= 0 || project <= 0) return;
    double ratio = reference / project;
    char line[160];
    std::snprintf(line, sizeof line, "\nOne-line script action: %.1f times faster than the reference, goal at least 50: %s\n",
                  ratio, ratio >= 50 ? "met" : "MISSED");
    out << line;
}

} // namespace

BENCHMARK(BM_lua_action_reference);
BENCHMARK(BM_lua_action_project);

int main(int argc, char** argv) {
    // Both ways in one run: the ratio of their median times.
    auto time = [](const benchmark::BenchmarkReporter::Run& run) -> std::optional<double> {
        return run.GetAdjustedCPUTime();
    };
    return fwbench::RunRepeated(argc, argv, time, PrintRatio);
}
