// The pass cost of the DMX modules against modules of the same pin count that do nothing.
//
// Outputs (Art-Net, sACN, OLA, 64 inputs): a 64-output source whose levels all change on every
// pass feeds the module, beside the same source feeding a 64-input module that does nothing with
// them; what the module adds is the mean of each input and the store into the shared frame. Its
// sender thread runs meanwhile: Art-Net and sACN to a socket of the benchmark on the loopback
// interface, which counts the packets, OLA to a port where no daemon answers (its pass is the
// same with one).
// Inputs (Art-Net, sACN, OLA, 64 outputs): the module feeds a 64-input module that does nothing,
// beside a 64-output module that does nothing feeding the same; a thread of the benchmark sends
// the input a frame 40 times a second, as a console would (OLA in: no daemon).
// The goal: each module's pass at most 2 times its baseline's.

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
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "bench_host.h"
#include "net_core.h"
#include "repeated_runs.h"
#include "../../tests/common/free_port.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Pins = 64;
constexpr double Goal = 2;

const fw::TCatalog& Catalog() { return fwbench::CatalogOf(FW_NET_BENCH_PROGRAM_DIR "/"); }

enum class Side { Output, Input };

struct Case {
    const char* name;
    const char* file;
    Side side;
    fwnet::Protocol protocol;
    const char* settings; // {port}: the sink's or the input's port
    const char* baseline;
};

constexpr const char* NullOutput = "out_netbenchnull.dll";
constexpr const char* NullInput = "in_netbenchnullsource.dll";
constexpr const char* OutRun = "universe=1;first=1;channels=64;rate=40";
constexpr const char* InRun = "universe=1;first=1;channels=64;listen=127.0.0.1;port={port}";

const Case Cases[] = {
    {"null_out64", NullOutput, Side::Output, fwnet::Protocol::ArtNet, "", nullptr},
    {"artnet_out64", "out_artnet.dll", Side::Output, fwnet::Protocol::ArtNet,
     "target=127.0.0.1:{port};net=0;subnet=0;universe=1;first=1;channels=64;rate=40", "null_out64"},
    {"sacn_out64", "out_sacn.dll", Side::Output, fwnet::Protocol::Sacn,
     "target=127.0.0.1:{port};universe=1;priority=100;first=1;channels=64;rate=40", "null_out64"},
    {"ola_out64", "out_ola.dll", Side::Output, fwnet::Protocol::Ola,
     "universe=1;first=1;channels=64;rate=40;rpcport={port}", "null_out64"},
    {"null_in64", NullInput, Side::Input, fwnet::Protocol::ArtNet, "", nullptr},
    {"artnet_in64", "in_artnet.dll", Side::Input, fwnet::Protocol::ArtNet, InRun, "null_in64"},
    {"sacn_in64", "in_sacn.dll", Side::Input, fwnet::Protocol::Sacn, InRun, "null_in64"},
    {"ola_in64", "in_ola.dll", Side::Input, fwnet::Protocol::Ola,
     "universe=1;first=1;channels=64;rpcport={port}", "null_in64"},
};

std::string WithPort(std::string text, int port) {
    if (size_t at = text.find("{port}"); at != std::string::npos) text.replace(at, 6, std::to_string(port));
    return text;
}

// A UDP socket of ours on the loopback interface: where an output sends, so nothing leaves the
// machine; the packets are counted.
class Sink {
public:
    Sink() {
        BoundUdp bound = BindUdp(false, SOCK_NONBLOCK);
        fd_ = bound.fd;
        port_ = bound.port;
    }
    ~Sink() { close(fd_); }
    int Port() const { return port_; }
    // Packets that came since the last call.
    int Count() {
        char packet[1024];
        int n = 0;
        while (recv(fd_, packet, sizeof packet, 0) > 0) ++n;
        return n;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Sends an input frames of universe 1 at 40 a second from a thread, every channel a new level
// each time.
class Console {
public:
    Console(fwnet::Protocol protocol, int port) : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(static_cast<uint16_t>(port));
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        thread_ = std::thread([this, protocol] { Run(protocol); });
    }
    ~Console() {
        stop_ = true;
        thread_.join();
        ::close(socket_);
    }
    int Sent() const { return sent_.load(); }

private:
    void Run(fwnet::Protocol protocol) {
        uint8_t data[fwnet::UniverseSize];
        uint8_t packet[fwnet::MaxPacketSize];
        uint8_t sequence = 0;
        for (int frame = 0; !stop_; ++frame) {
            for (int c = 0; c < fwnet::UniverseSize; ++c) data[c] = static_cast<uint8_t>(frame + c);
            sequence = fwnet::NextSequence(protocol, sequence);
            const size_t size = protocol == fwnet::Protocol::Sacn
                                    ? fwnet::BuildSacn(packet, fwnet::Cid{1}, "Bench desk", 100, 1, sequence, data)
                                    : fwnet::BuildArtDmx(packet, 1, sequence, data, fwnet::UniverseSize);
            if (::sendto(socket_, packet, size, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) > 0) ++sent_;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }

    int socket_;
    sockaddr_in to_{};
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

void RunPass(benchmark::State& state, const Case& c, bool flow) {
    const char* source = c.side == Side::Output ? "in_netbenchfan.dll" : c.file;
    const char* target = c.side == Side::Output ? c.file : NullOutput;
    for (const char* file : {source, target})
        if (!Catalog().FindExternal(file)) {
            state.SkipWithError("the plug-ins are missing from " FW_NET_BENCH_PROGRAM_DIR "/module");
            return;
        }
    Sink sink;
    const int port = c.side == Side::Output && c.protocol != fwnet::Protocol::Ola ? sink.Port() : FreePort();
    std::optional<Console> console;
    if (c.side == Side::Input && c.protocol != fwnet::Protocol::Ola && c.baseline) console.emplace(c.protocol, port);

    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    settings.VisualiseDataFlow = flow;
    settings.IntervalGraphics = 1;
    settings.DisplayValues = 512;
    fw::TStandardHost host(settings, Catalog());
    fw::TDesktop desktop(host);
    fw::TModule& from = desktop.AddModule(10, true, "1", source, 10);
    fw::TModule& to = desktop.AddModule(10, true, "2", target, 200);
    const std::string text = WithPort(c.settings, port);
    (c.side == Side::Output ? to : from).OpenSettings(text.c_str());
    for (int k = 1; k <= Pins; ++k) from.Output(k).Connect(&to, k);
    desktop.Process();
    sink.Count();

    const Clock::time_point start = Clock::now();
    const uint64_t allocated = fwbench::threadAllocations; // the modules' threads allocate as they please
    for (auto _ : state) desktop.Process();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (fwbench::threadAllocations != allocated) {
        state.SkipWithError("the pass allocated on the heap");
        return;
    }
    // The sender kept going while the pass ran flat out: about 40 packets a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const int packets = console ? console->Sent() : sink.Count();
    if (c.baseline && c.protocol != fwnet::Protocol::Ola && seconds > 0.2 && packets == 0) {
        state.SkipWithError(c.side == Side::Output ? "the module sent nothing" : "the console sent nothing");
        return;
    }
    state.counters["ns_per_pass"] = benchmark::Counter(seconds * 1e9 / static_cast<double>(state.iterations()));
    state.counters["packets_per_s"] = packets / seconds;
}

std::string Name(const Case& c, const char* display) { return std::string("BM_") + c.name + "_flow_" + display; }

void Register() {
    for (const char* display : {"off", "on"})
        for (const Case& c : Cases) {
            const bool flow = std::string(display) == "on";
            benchmark::RegisterBenchmark(Name(c, display).c_str(),
                                         [&c, flow](benchmark::State& state) { RunPass(state, c, flow); });
        }
}

void PrintRatios(const fwbench::TFigureReporter& figures, std::ostream& out) {
    char line[200];
    out << "\nA pass with each module against the same pass with a module of its pins that does nothing"
           " (goal: ratio <= "
        << Goal << "):\n";
    for (const char* display : {"off", "on"})
        for (const Case& c : Cases) {
            if (!c.baseline) continue;
            const double baseline = figures.Median(std::string("BM_") + c.baseline + "_flow_" + display);
            const double module = figures.Median(Name(c, display));
            if (baseline <= 0 || module <= 0) continue;
            const double ratio = module / baseline;
            std::snprintf(line, sizeof line,
                          "  %-13s data-flow display %-3s: %7.0f ns against %7.0f ns, ratio %.2f, %5.1f ns more per pin%s\n",
                          c.file, display, module, baseline, ratio, (module - baseline) / Pins,
                          ratio <= Goal ? "" : "  MISSES THE GOAL");
            out << line;
        }
}

} // namespace

int main(int argc, char** argv) {
    // out_sacn.dll keeps its sender id in the settings folder: the benchmark's own, not the user's.
    setenv("FLAREWAVE_CONFIG_DIR", FW_NET_BENCH_PROGRAM_DIR "/config", 0);
    Register();
    return fwbench::RunRepeated(argc, argv, fwbench::Counter("ns_per_pass"), PrintRatios);
}
