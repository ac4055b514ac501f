// DMX in over loopback: what senders send reaches the instances of its universe, merged; junk is
// counted and passed over; a silence holds or falls to 0 as the instance was told.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <dlfcn.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "../common/free_port.h"
#include "dmx_input.h"

namespace {

using namespace fwnet;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A sender on loopback. It is never bound, so the system picks its port at the first send, and the
// socket closes with the object.
class Udp {
public:
    explicit Udp(int port) : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(static_cast<uint16_t>(port));
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Udp() { ::close(socket_); }
    // Each call is one datagram, so a test decides exactly where a packet ends, even a spoiled
    // one.
    void Send(const std::vector<uint8_t>& packet) const {
        ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    }

private:
    int socket_;
    sockaddr_in to_{};
};

// Channels count from 1 and the data from 0, so {3, 100} sets data[2]; channels not named are sent
// as 0. The buffer starts at the largest size and is cut to the length the builder returns.
std::vector<uint8_t> ArtDmx(uint16_t portAddress, std::initializer_list<std::pair<int, uint8_t>> levels) {
    std::vector<uint8_t> data(UniverseSize, 0), packet(MaxPacketSize);
    for (auto [channel, level] : levels) data[static_cast<size_t>(channel - 1)] = level;
    packet.resize(BuildArtDmx(packet.data(), portAddress, 1, data.data(), UniverseSize));
    return packet;
}

// Sends one level in every slot. The sender's identity is cidByte repeated, so packets with
// different bytes come from different sources and a repeated byte continues the same one.
std::vector<uint8_t> Sacn(uint16_t universe, uint8_t priority, uint8_t cidByte, uint8_t level, uint8_t options = 0) {
    std::vector<uint8_t> data(UniverseSize, level), packet(MaxPacketSize);
    Cid cid{};
    cid.fill(cidByte);
    packet.resize(BuildSacn(packet.data(), cid, "Desk", priority, universe, 1, data.data(), options));
    return packet;
}

// Owns one input instance from creation to the end of the scope, so each test leaves none behind,
// even when an ASSERT returns early.
struct Input {
    InputInstance* instance;
    Input(Protocol protocol, InputSettings settings) : instance(CreateInputInstance(protocol)) {
        ApplyInputSettings(instance, settings);
    }
    ~Input() { DestroyInputInstance(instance); }
    // Takes the frame before reading the output, and gives both calls the same time, so that one
    // reading is judged at a single moment.
    FwValue Level(int output) {
        const auto now = Clock::now();
        TakeFrame(instance, now);
        return OutputLevel(instance, output, now);
    }
};

// Packets arrive at their own time, so the tests poll every 2 ms for up to 3 seconds instead of
// sleeping a fixed time. The check after the loop counts a condition that came true during the
// last sleep.
bool Eventually(const std::function<bool()>& condition) {
    for (auto end = Clock::now() + 3s; Clock::now() < end; std::this_thread::sleep_for(2ms))
        if (condition()) return true;
    return condition();
}

// Leaves the loss settings at their defaults; the silence test relies on the default being to
// hold.
InputSettings OnPort(int port, int universe, int first = 1, int channels = 8) {
    InputSettings s;
    s.port = port;
    s.universe = universe;
    s.first = first;
    s.channels = channels;
    s.listen = "127.0.0.1";
    return s;
}

TEST(DmxInput, ArtNetLevelsReachTheInstancesOfTheirUniverse) {
    const int port = FreePort();
    Input a(Protocol::ArtNet, OnPort(port, 1, 1, 4)), b(Protocol::ArtNet, OnPort(port, 1, 3, 2)),
        other(Protocol::ArtNet, OnPort(port, 2));
    // Checked before anything is sent, so that a failure to listen shows its own message and not
    // just a timeout below.
    ASSERT_EQ(StatusOf(a.instance).error, "");
    Udp udp(port);
    udp.Send(ArtDmx(1, {{1, 255}, {3, 100}, {4, 1}}));
    // Levels are 20 for each DMX step, except that 255 gives the full 5119: 100 becomes 2000 and 1
    // becomes 20. Instance b starts at channel 3, so its output 1 shows what a has on output 3.
    ASSERT_TRUE(Eventually([&] { return a.Level(1) == 5119 && b.Level(1) == 2000; }));
    EXPECT_EQ(a.Level(2), 0);
    EXPECT_EQ(a.Level(3), 2000);
    EXPECT_EQ(b.Level(2), 20);
    EXPECT_EQ(a.Level(5), 0) << "past the channel count";
    EXPECT_EQ(other.Level(1), 0) << "another universe";
    const InputStatus status = StatusOf(a.instance);
    ASSERT_EQ(status.senders.size(), 1u);
    // Tests only the start of the text, because the sender's port differs from run to run.
    EXPECT_EQ(status.senders[0].address.rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(status.frames, 1u);
}

TEST(DmxInput, JunkIsCountedAndTheNextGoodPacketStillArrives) {
    const int port = FreePort();
    Input in(Protocol::Sacn, OnPort(port, 7));
    Udp udp(port);
    std::vector<uint8_t> good = Sacn(7, 100, 1, 50);
    // The cut packet ends a few slots after its header, and the huge one is far longer than a full
    // sACN packet of 638 bytes.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 130), huge(4000, 0xAB), noise = {1, 2, 3};
    std::vector<uint8_t> lying = good;
    // This is the high byte of the value count. A full universe has 513 = 0x0201, start code
    // included; now it reads 0x7F01, or 32513.
    lying[123] = 0x7F; // claims more slots than it holds
    for (const auto* junk : {&cut, &huge, &noise, &lying}) udp.Send(*junk);
    udp.Send(good);
    ASSERT_TRUE(Eventually([&] { return in.Level(1) == 1000; }));
    EXPECT_TRUE(Eventually([&] { return StatusOf(in.instance).malformed == 4; })) << StatusOf(in.instance).malformed;
}

TEST(DmxInput, TwoSacnSourcesMergeByPriorityAndATerminatedOneGoesAtOnce) {
    const int port = FreePort();
    Input in(Protocol::Sacn, OnPort(port, 3));
    Udp udp(port);
    udp.Send(Sacn(3, 100, 1, 200));
    udp.Send(Sacn(3, 150, 2, 10));
    // The levels tell who wins: the source of priority 150 sends 10, which is 200 here, while the
    // lower one's 200 would be 4000. Waiting for two senders makes sure both have been heard.
    ASSERT_TRUE(Eventually([&] { return StatusOf(in.instance).senders.size() == 2 && in.Level(1) == 200; }))
        << in.Level(1);
    // The same identity as the second source, now with the terminated option, so this ends that
    // stream and the first source's 4000 returns.
    udp.Send(Sacn(3, 150, 2, 10, SacnTerminated));
    EXPECT_TRUE(Eventually([&] { return in.Level(1) == 4000; })) << in.Level(1);
    EXPECT_EQ(StatusOf(in.instance).senders.size(), 1u);
}

TEST(DmxInput, ASilenceHoldsTheLevelsOrLetsThemFall) {
    const int port = FreePort();
    InputSettings zero = OnPort(port, 4);
    zero.onLoss = OnLoss::Zero;
    zero.lossMs = 100;
    Input hold(Protocol::ArtNet, OnPort(port, 4)), fall(Protocol::ArtNet, zero);
    EXPECT_EQ(fall.Level(1), 0);
    // The temporary socket closes at the end of the statement, and nothing more is sent: the
    // silence begins with this packet.
    Udp(port).Send(ArtDmx(4, {{1, 80}}));
    ASSERT_TRUE(Eventually([&] { return hold.Level(1) == 1600 && fall.Level(1) == 1600; }));
    // Longer than the 100 ms after which the second instance counts its senders as lost.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(fall.Level(1), 0);
    EXPECT_EQ(hold.Level(1), 1600);
}

TEST(DmxInput, ABadListeningAddressIsReportedAndTheOutputsStayDark) {
    const int port = FreePort();
    InputSettings bad = OnPort(port, 1);
    bad.listen = "not an address";
    Input in(Protocol::ArtNet, bad);
    EXPECT_EQ(StatusOf(in.instance).error, "the listening address is no IPv4 address");
    EXPECT_EQ(in.Level(1), 0);
}

} // namespace

namespace {

// The input modules as the host drives them: their records, their settings text, and a packet
// that reaches an output pin.
TEST(DmxInputModule, RecordsSettingsAndLevelsThroughThePlugin) {
    for (const char* file : {"in_artnet.dll", "in_sacn.dll"}) {
        SCOPED_TRACE(file);
        // RTLD_LOCAL keeps the two modules' equally named entry points apart, and RTLD_NOW makes
        // an unresolved symbol fail here instead of at a later call.
        void* library = dlopen((std::string(FW_NET_MODULE_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto create = reinterpret_cast<FwCreateFn>(dlsym(library, "create"));
        auto destroy = reinterpret_cast<FwDestroyFn>(dlsym(library, "destroy"));
        auto action = reinterpret_cast<FwActionFn>(dlsym(library, "action"));
        auto open = reinterpret_cast<FwOpenFn>(dlsym(library, "open"));
        auto save = reinterpret_cast<FwSaveFn>(dlsym(library, "save"));
        auto finish = reinterpret_cast<FwFinishFn>(dlsym(library, "finish"));
        ASSERT_TRUE(create && destroy && action && open && save && finish);
        const bool sacn = std::string(file) == "in_sacn.dll";
        const int port = FreePort();
        TModuleRecord* rec = create(reinterpret_cast<void*>(uintptr_t{1}));
        EXPECT_EQ(rec->InputCount, 0);
        EXPECT_EQ(rec->OutputCount, 64);
        // Written in the order in which the module saves, because the text is compared whole
        // below. With net and subnet 0 the Art-Net port address is simply the universe, 9. Outputs
        // 1 and 2 carry channels 3 and 4.
        const std::string settings = (sacn ? "" : "net=0;subnet=0;") + std::string("universe=9;first=3;channels=2;listen=127.0.0.1;port=") +
                                     std::to_string(port) + ";loss=zero;lossms=500";
        open(rec, settings.c_str());
        std::vector<char> buffer(FW_BUFFER_SIZE);
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(save(rec, buffer.data(), FW_BUFFER_SIZE))), settings);

        // Filled with 7, which is none of the levels expected, so an array the module left alone
        // cannot pass for a right one. The lambda looks at the last sample, which a partly filled
        // array would leave wrong.
        std::vector<FwValue> values(FW_VALUE_COUNT, 7);
        auto level = [&](int output) {
            action(rec, 0, output, "", "", values.data());
            return values[FW_VALUE_COUNT - 1];
        };
        Udp udp(port);
        if (sacn) {
            std::vector<uint8_t> data(UniverseSize, 0), packet(MaxPacketSize);
            data[2] = 255;
            data[3] = 100;
            packet.resize(BuildSacn(packet.data(), Cid{}, "Desk", 100, 9, 1, data.data()));
            udp.Send(packet);
        } else {
            udp.Send(ArtDmx(9, {{3, 255}, {4, 100}}));
        }
        EXPECT_TRUE(Eventually([&] { return level(1) == 5119 && level(2) == 2000; })) << level(1) << " " << level(2);
        EXPECT_EQ(action(rec, 0, 3, "", "", values.data()), 0) << "past the channel count nothing goes out";
        // The record goes first, then the library's own finish, and the unloading last, since the
        // function pointers are dead after dlclose.
        destroy(rec);
        finish();
        dlclose(library);
    }
}

} // namespace
