// What a module that computes costs per value: the action of each shipped processor over one
// array of 1024 changing values, in ns a value, against the goal for Scale (at most 0.15 ns, as
// cheap per value as a signal processor's multiply).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <flarewave/module.h>

#include "platform/dynlib.h"
#include "repeated_runs.h"

namespace {

constexpr double ScaleGoalNs = 0.15;

// One instance of a processor, loaded as the host loads it.
class Processor {
public:
    Processor(const std::string& file, const char* settings)
        : library_(fw::DynamicLibrary::Open(std::string(FW_BENCH_MODULE_DIR) + "/" + file)) {
        if (!library_) return;
        create_ = library_->Function<FwCreateFn>("create");
        destroy_ = library_->Function<FwDestroyFn>("destroy");
        action_ = library_->Function<FwActionFn>("action");
        auto open = library_->Function<FwOpenFn>("open");
        if (!create_ || !destroy_ || !action_ || !open) return;
        rec_ = create_(this);
        if (rec_) open(rec_, settings);
    }
    ~Processor() {
        if (rec_) destroy_(rec_);
    }
    bool Ready() const { return rec_ != nullptr; }
    uint8_t Act(FwValue* values) const { return action_(rec_, 1, 1, "1|", "1|", values); }

private:
    std::unique_ptr<fw::DynamicLibrary> library_;
    FwCreateFn create_ = nullptr;
    FwDestroyFn destroy_ = nullptr;
    FwActionFn action_ = nullptr;
    TModuleRecord* rec_ = nullptr;
};

void Run(benchmark::State& state, const char* file, const char* settings) {
    Processor processor(file, settings);
    if (!processor.Ready()) {
        state.SkipWithError((std::string(file) + " did not load").c_str());
        return;
    }
    // A ramp over the whole range, fresh for every call as the pass hands a fresh copy.
    std::vector<FwValue> ramp(FW_VALUE_COUNT), values(FW_VALUE_COUNT);
    for (int i = 0; i < FW_VALUE_COUNT; ++i) ramp[i] = static_cast<FwValue>(i * 5);
    for (auto _ : state) {
        values = ramp;
        benchmark::DoNotOptimize(processor.Act(values.data()));
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_value"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * FW_VALUE_COUNT,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The copy every call makes, on its own: what the figures above include besides the action.
void BM_copy_only(benchmark::State& state) {
    std::vector<FwValue> ramp(FW_VALUE_COUNT, 7), values(FW_VALUE_COUNT);
    for (auto _ : state) {
        values = ramp;
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_value"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * FW_VALUE_COUNT,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PrintGoal(const fwbench::TFigureReporter& figures, std::ostream& out) {
    const double scale = figures.Median("BM_p_scale") * 1e9;
    if (scale <= 0) return;
    char line[160];
    std::snprintf(line, sizeof line, "\nScale (p_scale.dll): %.3f ns a value, goal at most %.2f: %s\n", scale,
                  ScaleGoalNs, scale <= ScaleGoalNs ? "met" : "MISSED");
    out << line;
}

} // namespace

BENCHMARK_CAPTURE(Run, p_scale, "p_scale.dll", "percent=50")->Name("BM_p_scale");
BENCHMARK_CAPTURE(Run, p_invert, "p_invert.dll", "")->Name("BM_p_invert");
BENCHMARK_CAPTURE(Run, p_scaleoffset, "p_scaleoffset.dll", "gain=150;offset=-200")->Name("BM_p_scaleoffset");
BENCHMARK_CAPTURE(Run, p_gate, "p_gate.dll", "mode=gate;threshold=2560;hysteresis=100")->Name("BM_p_gate");
BENCHMARK_CAPTURE(Run, p_smooth, "p_smooth.dll", "rise=200;fall=200")->Name("BM_p_smooth");
BENCHMARK(BM_copy_only);

int main(int argc, char** argv) {
    return fwbench::RunRepeated(argc, argv, fwbench::Counter("ns_per_value"), PrintGoal);
}
