// The pass cost of a network output: a 64-output source whose levels all change on every pass
// feeds an Art-Net module's 64 inputs, beside the same source feeding a module that does
// nothing with them. The difference is what the module adds to a pass (the mean of each input,
// the store into the shared frame); the sender thread runs meanwhile and sends to a socket of
// the benchmark on the loopback interface, which counts the packets.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "bench_host.h"
#include "repeated_runs.h"
#include "../../tests/common/free_port.h"

namespace {

constexpr int Inputs = 64;

const fw::TCatalog& Catalog() { return fwbench::CatalogOf(FW_NET_BENCH_PROGRAM_DIR "/"); }

// Where the Art-Net module sends: a socket of ours, so nothing leaves the machine.
class Sink {
public:
    Sink() {
        BoundUdp bound = BindUdp(false, SOCK_NONBLOCK);
        fd_ = bound.fd;
        port_ = bound.port;
    }
    ~Sink() { close(fd_); }
    std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }
    // Packets that came since the last call.
    int Count() {
        char packet[1024];
        int n = 0;
        while (recv(fd_, packet, sizeof packet, 0) > 0) ++n;
        return n;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

void RunPass(benchmark::State& state, const char* output, bool flow) {
    for (const char* file : {"in_netbenchfan.dll", "out_netbenchnull.dll", "out_artnet.dll"})
        if (!Catalog().FindExternal(file)) {
            state.SkipWithError("the plug-ins are missing from " FW_NET_BENCH_PROGRAM_DIR "/module");
            return;
        }
    Sink sink;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    settings.VisualiseDataFlow = flow;
    settings.IntervalGraphics = 1;
    settings.DisplayValues = 512;
    fw::TStandardHost host(settings, Catalog());
    fw::TDesktop desktop(host);
    fw::TModule& fan = desktop.AddModule(10, true, "1", "in_netbenchfan.dll", 10);
    fw::TModule& out = desktop.AddModule(10, true, "2", output, 200);
    const std::string text = "target=" + sink.Target() + ";universe=1;first=1;channels=64;rate=40";
    out.OpenSettings(text.c_str());
    for (int k = 1; k <= Inputs; ++k) fan.Output(k).Connect(&out, k);
    desktop.Process();
    sink.Count();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const uint64_t allocated = fwbench::allocations.load();
    for (auto _ : state) desktop.Process();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (fwbench::allocations.load() != allocated) {
        state.SkipWithError("the pass allocated on the heap");
        return;
    }
    // The sender kept going while the pass ran flat out: about 40 packets a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const int packets = sink.Count();
    if (std::string(output) == "out_artnet.dll" && seconds > 0.2 && packets == 0) {
        state.SkipWithError("the Art-Net module sent nothing");
        return;
    }
    state.counters["ns_per_pass"] = benchmark::Counter(seconds * 1e9 / static_cast<double>(state.iterations()));
    state.counters["packets_per_s"] = packets / seconds;
}

void BM_null64_flow_off(benchmark::State& state) { RunPass(state, "out_netbenchnull.dll", false); }
void BM_artnet64_flow_off(benchmark::State& state) { RunPass(state, "out_artnet.dll", false); }
void BM_null64_flow_on(benchmark::State& state) { RunPass(state, "out_netbenchnull.dll", true); }
void BM_artnet64_flow_on(benchmark::State& state) { RunPass(state, "out_artnet.dll", true); }

void PrintRatios(const fwbench::TFigureReporter& figures, std::ostream& out) {
    char line[200];
    out << "\nA pass with the Art-Net module against the same pass with a module that does nothing:\n";
    for (const char* display : {"off", "on"}) {
        const double null = figures.Median(std::string("BM_null64_flow_") + display);
        const double art = figures.Median(std::string("BM_artnet64_flow_") + display);
        if (null <= 0 || art <= 0) continue;
        std::snprintf(line, sizeof line,
                      "  data-flow display %s: %.0f ns against %.0f ns, ratio %.2f, %.1f ns more per input\n",
                      display, art, null, art / null, (art - null) / Inputs);
        out << line;
    }
}

} // namespace

BENCHMARK(BM_null64_flow_off);
BENCHMARK(BM_artnet64_flow_off);
BENCHMARK(BM_null64_flow_on);
BENCHMARK(BM_artnet64_flow_on);

int main(int argc, char** argv) {
    return fwbench::RunRepeated(argc, argv, fwbench::Counter("ns_per_pass"), PrintRatios);
}
