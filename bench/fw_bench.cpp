// The processing pass against its floor: a module hop copies one value array, so a hop is
// measured against a plain 2048-byte copy. Chains of lean pass-through plug-ins run with the
// data-flow display off and on; on, the source's level steps every pass, so every pin changes
// and is reported to the (headless) port each time. Throttled, the pins repaint at most every
// 20 ms, so most pins only look at the time. Each flow case also times copies between its
// passes (per_copy: a hop against one of them); at the end that figure is set against the
// goals: the worse of the chain and the fan, display off and on.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/core/values.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "bench_host.h"
#include "repeated_runs.h"

namespace {

const fw::TCatalog& Catalog() { return fwbench::CatalogOf(FW_BENCH_PROGRAM_DIR "/"); }

using CallsFn = uint64_t (*)();

// Calls of the pass-through's action so far.
uint64_t PassCalls() {
    const fw::TExternal* entry = Catalog().FindExternal("p_benchpass.dll");
    return entry->Library->Function<CallsFn>("bench_calls")();
}

// A source with `chains` outputs, each feeding a chain of `length` pass-through modules,
// on a desktop with the default (headless) port.
class Graph {
public:
    Graph(bool flow, int chains, int length, int graphicsInterval)
        : settings_(fw::TFlarewaveSettings::NoRegistry{}), host_(settings_, Catalog()), desktop_(host_) {
        settings_.VisualiseDataFlow = flow;
        settings_.IntervalGraphics = graphicsInterval;
        settings_.DisplayValues = 512;
        fw::TModule& source = Add(chains == 1 ? "in_benchsource.dll" : "in_benchfan.dll");
        for (int k = 1; k <= chains; ++k) {
            fw::TModule* from = &source;
            int output = k;
            for (int i = 0; i < length; ++i) {
                fw::TModule& next = Add("p_benchpass.dll");
                from->Output(output).Connect(&next, 1);
                from = &next;
                output = 1;
            }
            ends_.push_back(from);
        }
    }

    fw::TDesktop& Desktop() { return desktop_; }
    // The last module of every chain.
    const std::vector<fw::TModule*>& Ends() const { return ends_; }

private:
    fw::TModule& Add(const std::string& file) {
        return desktop_.AddModule(10, true, std::to_string(++lastId_), file, 10);
    }

    fw::TFlarewaveSettings settings_;
    fw::TStandardHost host_;
    fw::TDesktop desktop_;
    std::vector<fw::TModule*> ends_;
    int lastId_ = 0;
};

// The floor: one plain copy of a value array, which the compiler cannot leave out.
inline void CopyOnce(const fw::ValueArray& from, fw::ValueArray& to) {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), sizeof from);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
}

void BM_copy_2048(benchmark::State& state) {
    alignas(64) fw::ValueArray from, to;
    fw::FillValues(from, 2560);
    for (auto _ : state) CopyOnce(from, to);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof from));
}

void RunGraph(benchmark::State& state, bool flow, int chains, int length, int graphicsInterval = 1) {
    for (const char* file : {"in_benchsource.dll", "in_benchfan.dll", "p_benchpass.dll"})
        if (!Catalog().FindExternal(file)) {
            state.SkipWithError("the bench plug-ins are missing from " FW_BENCH_PROGRAM_DIR "/module");
            return;
        }
    Graph graph(flow, chains, length, graphicsInterval);
    fw::TDesktop& desktop = graph.Desktop();
    desktop.Process(); // touches the pool once before the timing
    const int64_t hops = int64_t{chains} * length;

    // After each pass as many copies as the pass made hops, timed apart: the machine's load
    // then weighs on the hop and on the copy it is set against alike.
    alignas(64) fw::ValueArray from, to;
    fw::FillValues(from, 2560);
    using Clock = std::chrono::steady_clock;
    Clock::duration passes{}, copies{};
    uint64_t calls = PassCalls();
    uint64_t allocated = fwbench::allocations.load();
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        desktop.Process();
        Clock::time_point passed = Clock::now();
        for (int64_t i = 0; i < hops; ++i) CopyOnce(from, to);
        copies += Clock::now() - passed;
        passes += passed - start;
        state.SetIterationTime(std::chrono::duration<double>(passed - start).count());
    }
    allocated = fwbench::allocations.load() - allocated;
    calls = PassCalls() - calls;

    if (calls != static_cast<uint64_t>(state.iterations() * hops)) {
        state.SkipWithError("the pass did not run every hop");
        return;
    }
    if (allocated) {
        state.SkipWithError("the pass allocated on the heap");
        return;
    }
    if (flow) {
        // The display really ran: the pin at the end of every chain shows the new level.
        std::vector<uint16_t> before;
        for (fw::TModule* end : graph.Ends()) before.push_back(end->Input(1).Level());
        desktop.Process();
        for (size_t i = 0; i < before.size(); ++i) {
            const fw::TInput& pin = graph.Ends()[i]->Input(1);
            // Throttled, a pin keeps each level but shows it only now and then.
            bool shown = graphicsInterval != 1 || pin.PinText() == fw::ScaledLevelText(512, pin.Level());
            if (pin.Level() == before[i] || !shown) {
                state.SkipWithError("the pins did not follow the level");
                return;
            }
        }
    }
    // Wall time, like the Time column: per pass, divided over the hops of one pass.
    double hop = std::chrono::duration<double, std::nano>(passes).count() / static_cast<double>(hops);
    double copy = std::chrono::duration<double, std::nano>(copies).count() / static_cast<double>(hops);
    state.counters["ns_per_hop"] = benchmark::Counter(hop, benchmark::Counter::kAvgIterations);
    state.counters["per_copy"] = hop / copy;
}

void BM_chain_1000_flow_off(benchmark::State& state) { RunGraph(state, false, 1, 1000); }
void BM_chain_1000_flow_on(benchmark::State& state) { RunGraph(state, true, 1, 1000); }
void BM_fan_8x125_flow_off(benchmark::State& state) { RunGraph(state, false, 8, 125); }
void BM_fan_8x125_flow_on(benchmark::State& state) { RunGraph(state, true, 8, 125); }
void BM_chain_1000_flow_throttled(benchmark::State& state) { RunGraph(state, true, 1, 1000, 20); }
// Against BM_chain_1000_flow_off: a hop must not get dearer as the desktop grows.
void BM_chain_100000_flow_off(benchmark::State& state) { RunGraph(state, false, 1, 100000); }

// The goals: each flow case's hop against the copies timed beside it (per_copy), the worse of
// the chain and the fan.
void PrintGoals(const fwbench::TFigureReporter& figures, std::ostream& out) {
    struct Goal {
        const char* display;
        const char* chain;
        const char* fan;
        double limit;
    } goals[] = {{"off", "BM_chain_1000_flow_off", "BM_fan_8x125_flow_off", 1.5},
                 {"on", "BM_chain_1000_flow_on", "BM_fan_8x125_flow_on", 3.0}};
    char line[200];
    bool header = false;
    for (const Goal& goal : goals) {
        double chain = figures.Median(goal.chain), fan = figures.Median(goal.fan);
        if (chain <= 0 && fan <= 0) continue;
        if (!header) out << "\nA hop against the copies timed beside it (per_copy):\n";
        header = true;
        double worst = std::max(chain, fan);
        std::snprintf(line, sizeof line, "  data-flow display %s: %.2f (chain %.2f, fan %.2f), goal at most %.1f: %s\n",
                      goal.display, worst, chain, fan, goal.limit, worst <= goal.limit ? "met" : "MISSED");
        out << line;
    }
    // Each figure is already set against copies timed beside it, so the machine's load cancels.
    double small = figures.Median("BM_chain_1000_flow_off"), large = figures.Median("BM_chain_100000_flow_off");
    if (small > 0 && large > 0) {
        double ratio = large / small;
        std::snprintf(line, sizeof line,
                      "A hop of a 100 000-module chain against one of a 1 000-module chain: %.2f, goal at most 2.0: %s\n",
                      ratio, ratio <= 2.0 ? "met" : "MISSED");
        out << line;
    }
}

} // namespace

BENCHMARK(BM_copy_2048);
BENCHMARK(BM_chain_1000_flow_off)->UseManualTime();
BENCHMARK(BM_chain_1000_flow_on)->UseManualTime();
BENCHMARK(BM_fan_8x125_flow_off)->UseManualTime();
BENCHMARK(BM_fan_8x125_flow_on)->UseManualTime();
BENCHMARK(BM_chain_1000_flow_throttled)->UseManualTime();
BENCHMARK(BM_chain_100000_flow_off)->UseManualTime();

int main(int argc, char** argv) { return fwbench::RunRepeated(argc, argv, fwbench::Counter("per_copy"), PrintGoals); }
