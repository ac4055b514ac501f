#pragma once
// What the benchmarks share: every case runs five times in shuffled order, so a busy moment of
// the machine weighs on all of them alike, and one figure per case is kept for the goal that
// the run prints at its end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fwbench {

// Passes every run on to the reporter that shows it and keeps one figure of each case.
class TFigureReporter : public benchmark::BenchmarkReporter {
public:
    // The figure of one run, or none when the run does not count (an error, no such counter).
    using FigureOf = std::function<std::optional<double>(const Run&)>;
    TFigureReporter(benchmark::BenchmarkReporter& shown, FigureOf figure) : shown_(shown), figure_(std::move(figure)) {}

    bool ReportContext(const Context& context) override { return shown_.ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) Note(run);
        shown_.ReportRuns(runs);
    }
    void Finalize() override { shown_.Finalize(); }

    // The median of the case's runs, 0 when it did not run.
    double Median(const std::string& name) const {
        if (auto median = medians_.find(name); median != medians_.end()) return median->second;
        auto samples = samples_.find(name);
        if (samples == samples_.end()) return 0;
        std::vector<double> sorted = samples->second;
        std::sort(sorted.begin(), sorted.end());
        size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

private:
    void Note(const Run& run) {
        if (run.error_occurred) return;
        std::optional<double> figure = figure_(run);
        if (!figure) return;
        std::string name = run.run_name.function_name;
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") medians_[name] = *figure;
        } else {
            samples_[name].push_back(*figure);
        }
    }

    benchmark::BenchmarkReporter& shown_;
    FigureOf figure_;
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> samples_;
};

// The figure of a run is its counter of that name.
inline TFigureReporter::FigureOf Counter(const std::string& name) {
    return [name](const benchmark::BenchmarkReporter::Run& run) -> std::optional<double> {
        auto counter = run.counters.find(name);
        if (counter == run.counters.end()) return std::nullopt;
        return counter->second;
    };
}

// Runs the registered benchmarks (flags given on the command line come later and win), then
// writes the summary beside a console table, or else to stderr, out of machine-readable output.
inline int RunRepeated(int argc, char** argv, TFigureReporter::FigureOf figure,
                       const std::function<void(const TFigureReporter&, std::ostream&)>& summary) {
    std::vector<char*> args{argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
    char shuffled[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), {repetitions, shuffled, aggregates});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::BenchmarkReporter* shown = benchmark::CreateDefaultDisplayReporter();
    TFigureReporter reporter(*shown, std::move(figure));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter, dynamic_cast<benchmark::ConsoleReporter*>(shown) ? std::cout : std::cerr);
    benchmark::Shutdown();
    return 0;
}

} // namespace fwbench
