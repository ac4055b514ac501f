// OLA in without OLA's daemon: its settings, what it gives and says while no daemon answers, and
// a daemon that goes away and comes back (a TCP port of the test's own standing in for it). The
// levels a real daemon hands over are checked end to end by ola_io_e2e.py.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "../common/free_port.h"
#include "dmx_input.h"
#include "net_fixture.h"

namespace {

using namespace fwnet;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* Unreachable = "OLA daemon not reachable, retrying";

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds within = 4000ms) {
    for (auto end = Clock::now() + within; Clock::now() < end; std::this_thread::sleep_for(5ms))
        if (condition()) return true;
    return condition();
}

// A TCP port on 127.0.0.1 that takes connections as a daemon would, until it is closed.
class FakeDaemon {
public:
    explicit FakeDaemon(int port) : listening_(::socket(AF_INET, SOCK_STREAM, 0)) {
        const int on = 1;
        ::setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = ::bind(listening_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(listening_, 4) == 0;
    }
    ~FakeDaemon() { GoAway(); }
    bool Bound() const { return bound_; }
    // Takes the connection waiting, so that closing it reaches the client.
    void Accept() { client_ = ::accept(listening_, nullptr, nullptr); }
    void GoAway() {
        if (client_ >= 0) ::close(client_);
        if (listening_ >= 0) ::close(listening_);
        client_ = listening_ = -1;
    }

private:
    int listening_;
    int client_ = -1;
    bool bound_ = false;
};

InputSettings OnPort(int port) {
    InputSettings s = DefaultInputSettings(Protocol::Ola);
    s.rpcPort = port;
    s.universe = 3;
    s.channels = 4;
    return s;
}

struct Input {
    InputInstance* instance;
    explicit Input(InputSettings settings) : instance(CreateInputInstance(Protocol::Ola)) {
        ApplyInputSettings(instance, settings);
    }
    ~Input() { DestroyInputInstance(instance); }
    std::string Error() const { return StatusOf(instance).error; }
    FwValue Level(int output) {
        const auto now = Clock::now();
        TakeFrame(instance, now);
        return OutputLevel(instance, output, now);
    }
};

TEST(OlaInputSettings, RoundTripAndDefaults) {
    const InputSettings fallback = DefaultInputSettings(Protocol::Ola);
    EXPECT_EQ(fallback.universe, 1);
    EXPECT_EQ(fallback.rpcPort, 9010);
    EXPECT_EQ(fallback.channels, 64);
    EXPECT_EQ(ParseInputSettings(Protocol::Ola, ""), fallback);

    InputSettings s = fallback;
    s.universe = 65535;
    s.first = 500;
    s.channels = 13;
    s.onLoss = OnLoss::Zero;
    s.lossMs = 300;
    s.rpcPort = 9999;
    const std::string text = FormatInputSettings(Protocol::Ola, s);
    EXPECT_EQ(text, "universe=65535;first=500;channels=13;loss=zero;lossms=300;rpcport=9999");
    EXPECT_EQ(ParseInputSettings(Protocol::Ola, text.c_str()), s);

    // Art-Net's and sACN's keys mean nothing here; bad values take their defaults.
    for (const char* bad : {"universe=65536", "universe=-1;rpcport=0", "rpcport=65536", "listen=10.0.0.1;port=6454",
                            "net=3;subnet=2"})
        EXPECT_EQ(ParseInputSettings(Protocol::Ola, bad), fallback) << bad;
}

TEST(OlaInput, WithoutADaemonTheOutputsStayDarkAndTheStatusSaysSo) {
    for (OnLoss loss : {OnLoss::Hold, OnLoss::Zero}) {
        InputSettings s = OnPort(FreePort());
        s.onLoss = loss;
        auto in = std::make_unique<Input>(s);
        ASSERT_TRUE(Eventually([&] { return in->Error() == Unreachable; })) << in->Error();
        for (int output = 1; output <= 4; ++output) EXPECT_EQ(in->Level(output), 0);
        EXPECT_EQ(StatusOf(in->instance).frames, 0u);
        // Its thread waits between tries; it must not hold the show up when the module goes.
        const auto start = Clock::now();
        in.reset();
        EXPECT_LT(Clock::now() - start, 500ms);
    }
}

TEST(OlaInput, ADaemonThatGoesAwayIsTriedAgainUntilItIsBack) {
    const int port = FreePort();
    auto daemon = std::make_unique<FakeDaemon>(port);
    ASSERT_TRUE(daemon->Bound());
    Input in(OnPort(port));
    ASSERT_TRUE(Eventually([&] { return in.Error().empty(); })) << in.Error();
    daemon->Accept();
    daemon->GoAway();
    ASSERT_TRUE(Eventually([&] { return in.Error() == Unreachable; })) << in.Error();
    daemon = std::make_unique<FakeDaemon>(port);
    ASSERT_TRUE(daemon->Bound());
    EXPECT_TRUE(Eventually([&] { return in.Error().empty(); }, 3000ms)) << in.Error();
    EXPECT_EQ(in.Level(1), 0);
}

// The module as the host drives it, with no daemon at its port.
TEST(OlaInputModule, RecordSettingsAndDarkOutputsThroughThePlugin) {
    fwnet_test::Plugin plugin("in_ola.dll");
    ASSERT_TRUE(plugin.Loaded() && plugin.finish) << plugin.error;
    std::vector<char> buffer(FW_BUFFER_SIZE);
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(plugin.init(buffer.data(), FW_BUFFER_SIZE))),
              "IOLA in|Network");
    TModuleRecord* rec = plugin.create(reinterpret_cast<void*>(uintptr_t{1}));
    EXPECT_EQ(rec->InputCount, 0);
    EXPECT_EQ(rec->OutputCount, 64);
    const std::string settings = "universe=7;first=3;channels=2;loss=hold;lossms=2500;rpcport=" + std::to_string(FreePort());
    plugin.open(rec, settings.c_str());
    EXPECT_EQ(plugin.Save(rec), settings);
    std::vector<FwValue> values(FW_VALUE_COUNT, 7);
    EXPECT_EQ(plugin.action(rec, 0, 1, "", "", values.data()), 1);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[FW_VALUE_COUNT - 1], 0);
    EXPECT_EQ(plugin.action(rec, 0, 3, "", "", values.data()), 0) << "past the channel count nothing goes out";
    plugin.destroy(rec);
    plugin.finish();
}

} // namespace
