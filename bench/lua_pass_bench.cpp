// A Lua module against the C module of the same job: a chain of 1000 shipped invert.lua
// modules and one of 1000 p_invert.dll modules, each on a desktop of its own behind the same
// source, their passes taken in turn so the machine's load weighs on both alike. The result is
// the Lua pass against the C pass; the goal is at most 3.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "manual_clock.h"
#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "platform/clock.h"
#include "repeated_runs.h"
#include "../tests/common/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int Modules = 1000;
constexpr int IntervalMs = 10;

// A program folder holding only the source, the C module and the shipped script, for the
// whole run.
struct TProgramFolder {
    fwtest::TempFolder folder{"fw-lua-pass-bench-"};
    const fs::path& root = folder.Dir();
    TProgramFolder() {
        for (const char* sub : {"module", "component", "lua", "dlop"}) fs::create_directories(root / sub);
        const auto replace = fs::copy_options::overwrite_existing;
        fs::copy_file(FW_LUA_PASS_SOURCE_DLL, root / "module" / "in_benchsource.dll", replace);
        fs::copy_file(FW_LUA_PASS_INVERT_DLL, root / "module" / "p_invert.dll", replace);
        fs::copy_file(FW_LUA_PASS_SCRIPT, root / "lua" / "invert.lua", replace);
        // An old file, as a show's scripts are: a fresh one is also compared by its text.
        fs::last_write_time(root / "lua" / "invert.lua", fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
};

const fw::TCatalog& Catalog() {
    static TProgramFolder folder;
    static const std::unique_ptr<fw::TCatalog> catalog = [] {
        auto c = std::make_unique<fw::TCatalog>(folder.root.string() + "/");
        c->Discover();
        return c;
    }();
    return *catalog;
}

// The pass clock moves one processing interval per pass, as in a show: every pass is a new
// interval, so a script file is looked at in each, however fast the passes run here.
using TIntervalClock = fwtest::ManualClock;

// The source feeding a chain of Modules modules of one file.
class Chain {
public:
    explicit Chain(const std::string& file)
        : settings_(fw::TFlarewaveSettings::NoRegistry{}), host_(settings_, Catalog()), desktop_(host_) {
        settings_.VisualiseDataFlow = false;
        source_ = &Add("in_benchsource.dll");
        fw::TModule* from = source_;
        for (int i = 0; i < Modules; ++i) {
            fw::TModule& next = Add(file);
            from->Output(1).Connect(&next, 1);
            last_ = from;
            from = &next;
        }
    }
    fw::TDesktop& Desktop() { return desktop_; }

    // One pass with the data-flow display on, which shows each output's level: the source's
    // level comes out of the last but one module (an odd number of inverts) upside down.
    bool Inverts() {
        settings_.VisualiseDataFlow = true;
        desktop_.Process();
        settings_.VisualiseDataFlow = false;
        const uint16_t level = source_->Output(1).Level();
        return level != 0 && last_->Output(1).Level() == 5119 - level;
    }

private:
    fw::TModule& Add(const std::string& file) { return desktop_.AddModule(10, true, std::to_string(++lastId_), file, 10); }

    fw::TFlarewaveSettings settings_;
    fw::TStandardHost host_;
    fw::TDesktop desktop_;
    fw::TModule* source_ = nullptr;
    fw::TModule* last_ = nullptr; // the last but one of the chain
    int lastId_ = 0;
};

void BM_invert_lua_against_c(benchmark::State& state) {
    for (const char* file : {"in_benchsource.dll", "p_invert.dll", "invert.lua"})
        if (!Catalog().FindExternal(file)) {
            state.SkipWithError("the source, p_invert.dll or invert.lua is missing");
            return;
        }
    TIntervalClock clock;
    fw::SetClockSource(&clock);
    fw::QueryClockFrequency();
    {
        Chain lua("invert.lua"), c("p_invert.dll");
        using Steady = std::chrono::steady_clock;
        Steady::duration luaTime{}, cTime{};
        auto timed = [&clock](Chain& chain, Steady::duration& total) {
            clock.ms += IntervalMs;
            Steady::time_point start = Steady::now();
            chain.Desktop().Process();
            Steady::duration took = Steady::now() - start;
            total += took;
            return took;
        };
        timed(lua, luaTime); // compiles the scripts and touches the pools before the timing
        timed(c, cTime);
        luaTime = cTime = {};
        for (auto _ : state) {
            Steady::duration took = timed(lua, luaTime);
            took += timed(c, cTime);
            state.SetIterationTime(std::chrono::duration<double>(took).count());
        }
        if (!lua.Inverts() || !c.Inverts()) {
            state.SkipWithError("a chain did not invert the level");
        } else {
            auto perPass = [&state](Steady::duration total) {
                return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
            };
            state.counters["lua_us_per_pass"] = perPass(luaTime);
            state.counters["c_us_per_pass"] = perPass(cTime);
            state.counters["lua_per_c"] = perPass(luaTime) / perPass(cTime);
        }
    }
    fw::SetClockSource(nullptr);
}

void PrintRatio(const fwbench::TFigureReporter& figures, std::ostream& out) {
    double ratio = figures.Median("BM_invert_lua_against_c");
    if (ratio <= 0) return;
    char line[160];
    std::snprintf(line, sizeof line,
                  "\n1000 invert.lua against 1000 p_invert.dll, per pass: %.2f, goal at most 3: %s\n", ratio,
                  ratio <= 3 ? "met" : "MISSED");
    out << line;
}

} // namespace

BENCHMARK(BM_invert_lua_against_c)->UseManualTime();

int main(int argc, char** argv) { return fwbench::RunRepeated(argc, argv, fwbench::Counter("lua_per_c"), PrintRatio); }
