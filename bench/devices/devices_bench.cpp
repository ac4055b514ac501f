// What hostile or broken outside input costs the device inputs, as figures measured in one run:
//
//   devices_bench osc [SECONDS]    a flood of OSC bundles tagged an hour ahead at an OSC input's
//                                  port for SECONDS (15): the process's resident memory each
//                                  second, and its growth (flat: bundles are dispatched at once)
//   devices_bench audio [SECONDS]  the CPU an audio input takes over SECONDS (3) on each bad file
//                                  or pipe, beside a good file of the same kind, as a ratio
//
// Without an argument both run. The modules come from the program folder the build made.

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "engine/module/module.h"
#include "sound_cases.h"
#include "../../tests/common/free_port.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace sound = fwdev_test::sound;

// A desktop of the program folder's modules, driven as the host drives them.
struct Host {
    Host() : catalog(FW_PROGRAM_DIR "/") {
        catalog.Discover();
        host = std::make_unique<fw::TStandardHost>(settings, catalog);
        desktop = std::make_unique<fw::TDesktop>(*host);
    }
    fw::TModule& Add(const char* file, const std::string& settingsText) {
        fw::TModule& m = desktop->AddModule(10, true, std::to_string(++id), file, 10);
        m.OpenSettings(settingsText);
        return m;
    }
    static int Out(fw::TModule& m, int output) {
        std::vector<FwValue> values(FW_VALUE_COUNT, 0);
        m.Ops().action(m.Rec(), 0, output, "", "", values.data());
        return values[0];
    }
    fw::TCatalog catalog;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    std::unique_ptr<fw::TStandardHost> host;
    std::unique_ptr<fw::TDesktop> desktop;
    int id = 0;
};

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}


// A bundle an hour ahead holding one message for output 1, serialised.
std::vector<char> FutureBundle(float value) {
    lo_timetag later;
    lo_timetag_now(&later);
    later.sec += 3600;
    lo_bundle bundle = lo_bundle_new(later);
    lo_message m = lo_message_new();
    lo_message_add_float(m, value);
    lo_bundle_add_message(bundle, "/flarewave/1", m);
    size_t size = 0;
    void* data = lo_bundle_serialise(bundle, nullptr, &size);
    std::vector<char> bytes(static_cast<char*>(data), static_cast<char*>(data) + size);
    free(data);
    lo_bundle_free_recursive(bundle);
    return bytes;
}

int Osc(int seconds) {
    Host h;
    const int port = FreePort();
    fw::TModule& osc = h.Add("in_osc.dll", "port=" + std::to_string(port) + ";listen=local");
    const std::vector<char> low = FutureBundle(0.25f), high = FutureBundle(0.75f);
    std::atomic<bool> done{false};
    std::atomic<uint64_t> sent{0};
    std::thread flood([&] {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        for (uint64_t n = 0; !done; ++n) {
            const std::vector<char>& b = (n / 1000) % 2 ? high : low; // a thousand of each in turn
            if (sendto(s, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0) ++sent;
        }
        close(s);
    });

    std::printf("OSC: bundles tagged an hour ahead, as fast as one thread sends them, to 127.0.0.1:%d\n", port);
    std::printf("%8s %12s %14s %16s\n", "second", "resident MB", "bundles sent", "level changes");
    const double first = ResidentMb();
    double last = first;
    uint64_t sentBefore = 0;
    for (int second = 1; second <= seconds; ++second) {
        int changes = 0, level = Host::Out(osc, 1);
        for (auto end = Clock::now() + 1s; Clock::now() < end;) { // how often output 1 followed
            std::this_thread::sleep_for(2ms);
            int now = Host::Out(osc, 1);
            changes += now != level;
            level = now;
        }
        last = ResidentMb();
        const uint64_t total = sent.load();
        std::printf("%8d %12.1f %14llu %16d\n", second, last, static_cast<unsigned long long>(total - sentBefore), changes);
        sentBefore = total;
    }
    done = true;
    flood.join();
    std::printf("Resident memory: %.1f MB at the start, %.1f MB after %d s: %+.2f MB a second over %llu bundles\n\n",
                first, last, seconds, (last - first) / seconds, static_cast<unsigned long long>(sentBefore));
    return 0;
}

// CPU seconds of the process while an audio input reads the file for the time.
double AudioCpu(Host& h, const sound::BadSound* bad, const std::string& path, int seconds) {
    setenv("FLAREWAVE_WAVEIN_FILE", path.c_str(), 1);
    std::unique_ptr<sound::PipeWriter> writer = bad ? sound::Cases::WriterFor(*bad) : nullptr;
    const double start = sound::ProcessCpu();
    fw::TModule& in = h.Add("in_wavein.dll", ",1024");
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    h.desktop->DestroyModule(in);
    return sound::ProcessCpu() - start;
}

int Audio(int seconds) {
    Host h;
    sound::Cases cases;
    std::printf("Audio: CPU over %d s of an audio input reading each case, beside a good file of its kind\n", seconds);
    std::printf("%-30s %10s %10s %8s\n", "case", "CPU s", "good's s", "ratio");
    std::map<std::string, double> goods; // each good file once
    for (const sound::BadSound& c : cases.Bad()) {
        if (!goods.count(c.good)) goods[c.good] = AudioCpu(h, nullptr, c.good, seconds);
        const double good = goods[c.good];
        const double bad = AudioCpu(h, &c, c.path, seconds);
        std::printf("%-30s %10.4f %10.4f %8.2f\n", c.name.c_str(), bad, good, good > 0 ? bad / good : 0.0);
    }
    unsetenv("FLAREWAVE_WAVEIN_FILE");
    std::printf("(a thread that spins takes about %d CPU seconds in that time)\n\n", seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what != "" && what != "osc" && what != "audio") {
        std::fprintf(stderr, "usage: devices_bench [osc|audio [SECONDS]]\n");
        return 2;
    }
    int status = 0;
    if (what != "audio") status |= Osc(seconds > 0 ? seconds : 15);
    if (what != "osc") status |= Audio(seconds > 0 ? seconds : 3);
    return status;
}
