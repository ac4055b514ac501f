// The two plug-ins as the host drives them, sending to a socket of the test on the loopback
// interface: shared frames, pacing, keep-alive, settings, the sender id, and socket errors.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <flarewave/module.h>

#include "net_core.h"
#include "../common/free_port.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The exports of one plug-in, loaded as the host loads it.
class Plugin {
public:
    explicit Plugin(const std::string& file) {
        handle_ = dlopen((std::string(FW_NET_MODULE_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        create = reinterpret_cast<FwCreateFn>(dlsym(handle_, "create"));
        destroy = reinterpret_cast<FwDestroyFn>(dlsym(handle_, "destroy"));
        action = reinterpret_cast<FwActionFn>(dlsym(handle_, "action"));
        open = reinterpret_cast<FwOpenFn>(dlsym(handle_, "open"));
        save = reinterpret_cast<FwSaveFn>(dlsym(handle_, "save"));
        init = reinterpret_cast<FwInitFn>(dlsym(handle_, "init"));
        finish = reinterpret_cast<FwFinishFn>(dlsym(handle_, "finish"));
    }
    ~Plugin() {
        if (handle_) dlclose(handle_);
    }
    bool Loaded() const { return handle_ && create && destroy && action && open && save && init; }

    std::string Save(TModuleRecord* rec) {
        std::vector<char> buffer(FW_BUFFER_SIZE);
        int32_t n = save(rec, buffer.data(), FW_BUFFER_SIZE);
        return std::string(buffer.data(), static_cast<size_t>(n));
    }
    // One arrival at an input, with every sample at value.
    void Send(TModuleRecord* rec, int input, FwValue value) {
        std::vector<FwValue> values(FW_VALUE_COUNT, value);
        action(rec, input, 0, "", "", values.data());
    }

    FwCreateFn create = nullptr;
    FwDestroyFn destroy = nullptr;
    FwActionFn action = nullptr;
    FwOpenFn open = nullptr;
    FwSaveFn save = nullptr;
    FwInitFn init = nullptr;
    FwFinishFn finish = nullptr;

private:
    void* handle_ = nullptr;
};

// A UDP socket on 127.0.0.1 that the modules are told to send to.
class Receiver {
public:
    // anyAddress: bound to every address, for an interface that has none yet.
    explicit Receiver(bool anyAddress = false) {
        BoundUdp bound = BindUdp(anyAddress);
        fd_ = bound.fd;
        port_ = bound.port;
    }
    ~Receiver() { close(fd_); }
    std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }

    // The next packet within the time, or none.
    std::optional<std::vector<uint8_t>> Next(std::chrono::milliseconds within) {
        timeval timeout{0, static_cast<suseconds_t>(std::chrono::microseconds(within).count())};
        timeout.tv_sec = timeout.tv_usec / 1000000;
        timeout.tv_usec %= 1000000;
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::vector<uint8_t> packet(2048);
        ssize_t n = recv(fd_, packet.data(), packet.size(), 0);
        if (n < 0) return std::nullopt;
        packet.resize(static_cast<size_t>(n));
        return packet;
    }
    // Packets until one satisfies the test, at most for the time.
    std::optional<std::vector<uint8_t>> Until(const std::function<bool(const std::vector<uint8_t>&)>& test,
                                              std::chrono::milliseconds within = 3000ms) {
        const auto end = Clock::now() + within;
        while (Clock::now() < end) {
            auto packet = Next(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()) + 1ms);
            if (packet && test(*packet)) return packet;
        }
        return std::nullopt;
    }
    void Drain() {
        while (Next(1ms)) {}
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

uint16_t Get16(const std::vector<uint8_t>& p, size_t at) { return static_cast<uint16_t>(p[at] << 8 | p[at + 1]); }

// The channel (from 1) of an ArtDmx packet, 0 past its length.
int ArtChannel(const std::vector<uint8_t>& p, int channel) {
    int length = Get16(p, 16);
    return channel <= length ? p[static_cast<size_t>(17 + channel)] : 0;
}
int SacnChannel(const std::vector<uint8_t>& p, int channel) { return p[static_cast<size_t>(125 + channel)]; }

class NetModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(artnet.Loaded()) << dlerror();
        ASSERT_TRUE(sacn.Loaded()) << dlerror();
    }
    void TearDown() override {
        for (auto& [plugin, rec] : made) plugin->destroy(rec);
    }
    TModuleRecord* Make(Plugin& plugin, const std::string& settings) {
        TModuleRecord* rec = plugin.create(reinterpret_cast<void*>(static_cast<uintptr_t>(made.size() + 1)));
        made.emplace_back(&plugin, rec);
        plugin.open(rec, settings.c_str());
        return rec;
    }
    void Destroy(TModuleRecord* rec) {
        for (auto it = made.begin(); it != made.end(); ++it)
            if (it->second == rec) {
                it->first->destroy(rec);
                made.erase(it);
                return;
            }
    }
    std::string Art(const std::string& more) { return "target=" + receiver.Target() + ";" + more; }

    Plugin artnet{"out_artnet.dll"};
    Plugin sacn{"out_sacn.dll"};
    Receiver receiver;
    std::vector<std::pair<Plugin*, TModuleRecord*>> made;
};

TEST_F(NetModuleTest, MenuEntriesAndRecords) {
    char buffer[256];
    int32_t n = artnet.init(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "OArt-Net|Network");
    n = sacn.init(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "OsACN (E1.31)|Network");
    TModuleRecord* rec = Make(artnet, "");
    EXPECT_EQ(rec->InputCount, 64);
    EXPECT_EQ(rec->OutputCount, 0);
    EXPECT_EQ(rec->Data != nullptr, true);
}

// Two modules of one universe and target make one packet; a third of another universe does not
// join it; the data ends at the highest channel in use, made even.
TEST_F(NetModuleTest, InstancesOfOneUniverseShareOneFrame) {
    TModuleRecord* a = Make(artnet, Art("net=1;subnet=2;universe=3;first=1;channels=3"));
    TModuleRecord* b = Make(artnet, Art("net=1;subnet=2;universe=3;first=10;channels=2"));
    TModuleRecord* other = Make(artnet, Art("net=1;subnet=2;universe=4;first=1;channels=1"));
    artnet.Send(a, 1, 5119);  // 255
    artnet.Send(a, 3, 2560);  // 128
    artnet.Send(a, 4, 5119);  // past its channel count: ignored
    artnet.Send(b, 1, 1024);  // 51
    artnet.Send(b, 2, 20);    // 1
    artnet.Send(other, 1, 100);
    auto packet = receiver.Until([](const std::vector<uint8_t>& p) {
        return p.size() > 18 && p[14] == 0x23 && ArtChannel(p, 11) == 1;
    });
    ASSERT_TRUE(packet);
    const std::vector<uint8_t>& p = *packet;
    EXPECT_EQ(p[15], 1);
    EXPECT_EQ(Get16(p, 16), 12);
    ASSERT_EQ(p.size(), 18u + 12);
    const int want[] = {255, 0, 128, 0, 0, 0, 0, 0, 0, 51, 1, 0};
    for (int c = 1; c <= 12; ++c) EXPECT_EQ(ArtChannel(p, c), want[c - 1]) << "channel " << c;
    auto third = receiver.Until([](const std::vector<uint8_t>& q) { return q.size() > 18 && q[14] == 0x24; });
    ASSERT_TRUE(third);
    EXPECT_EQ(ArtChannel(*third, 1), 5);
    EXPECT_EQ(Get16(*third, 16), 2);

    // One module leaves: its channels go dark, still inside the packet; the other's stay.
    Destroy(b);
    auto after = receiver.Until([](const std::vector<uint8_t>& q) {
        return q.size() > 18 && q[14] == 0x23 && ArtChannel(q, 10) == 0;
    });
    ASSERT_TRUE(after);
    EXPECT_EQ(Get16(*after, 16), 12);
    EXPECT_EQ(ArtChannel(*after, 1), 255);
    EXPECT_EQ(ArtChannel(*after, 3), 128);
    EXPECT_EQ(ArtChannel(*after, 11), 0);
}

// Changes at every millisecond go out at most at the rate; the Art-Net sequence counts each
// packet; a still frame is sent again once a second.
TEST_F(NetModuleTest, RateLimitSequenceAndKeepAlive) {
    TModuleRecord* a = Make(artnet, Art("universe=5;first=1;channels=1;rate=10"));
    artnet.Send(a, 1, 0);
    ASSERT_TRUE(receiver.Next(2000ms));
    receiver.Drain();
    std::vector<std::vector<uint8_t>> packets;
    const auto start = Clock::now();
    FwValue level = 0;
    while (Clock::now() - start < 600ms) {
        level = static_cast<FwValue>(level == 0 ? 5119 : 0);
        artnet.Send(a, 1, level);
        while (auto p = receiver.Next(1ms)) packets.push_back(*p);
    }
    // 10 a second for 0.6 s: six or seven (fewer on a loaded machine), never one per change.
    EXPECT_GE(packets.size(), 2u);
    EXPECT_LE(packets.size(), 8u);
    for (size_t i = 1; i < packets.size(); ++i) {
        int before = packets[i - 1][12], now = packets[i][12];
        EXPECT_EQ(now, before == 255 ? 1 : before + 1) << i;
    }
    receiver.Drain();
    // Now nothing changes: the next packets come about a second apart.
    auto first = receiver.Next(2000ms);
    ASSERT_TRUE(first);
    const auto at = Clock::now();
    auto second = receiver.Next(2000ms);
    ASSERT_TRUE(second);
    const auto gap = Clock::now() - at;
    EXPECT_GT(gap, 700ms);
    EXPECT_LT(gap, 2000ms);
    EXPECT_EQ(ArtChannel(*second, 1), ArtChannel(*first, 1));
}

TEST_F(NetModuleTest, SettingsRoundTripAndBadText) {
    TModuleRecord* a = Make(artnet, "target=10.1.2.3:6455;net=7;subnet=8;universe=9;first=100;channels=12;rate=30");
    EXPECT_EQ(artnet.Save(a), "target=10.1.2.3:6455;net=7;subnet=8;universe=9;first=100;channels=12;rate=30");
    artnet.open(a, "nonsense");
    EXPECT_EQ(artnet.Save(a), "target=;net=0;subnet=0;universe=0;first=1;channels=64;rate=40");
    TModuleRecord* s = Make(sacn, "target=;universe=300;priority=150;first=3;channels=5;rate=44");
    EXPECT_EQ(sacn.Save(s), "target=;universe=300;priority=150;first=3;channels=5;rate=44");
    sacn.open(s, "universe=70000;priority=-1;first=x");
    EXPECT_EQ(sacn.Save(s), "target=;universe=1;priority=100;first=1;channels=64;rate=40");
}

// One sender id for every sACN module, kept in the settings folder; the universe's priority is
// the highest of its modules'; the sequence counts up by one.
TEST_F(NetModuleTest, SacnSenderIdPriorityAndSequence) {
    const fs::path folder = fs::path(std::getenv("FLAREWAVE_CONFIG_DIR"));
    fs::remove(folder / "sacn-cid");
    const std::string target = "target=" + receiver.Target() + ";universe=7;";
    TModuleRecord* a = Make(sacn, target + "priority=50;first=1;channels=2");
    TModuleRecord* b = Make(sacn, target + "priority=120;first=3;channels=1");
    sacn.Send(a, 2, 5119);
    sacn.Send(b, 1, 2560);
    auto p = receiver.Until([](const std::vector<uint8_t>& q) { return q.size() == 638 && SacnChannel(q, 3) == 128; });
    ASSERT_TRUE(p);
    EXPECT_EQ(SacnChannel(*p, 2), 255);
    EXPECT_EQ((*p)[108], 120);
    EXPECT_EQ(Get16(*p, 113), 7);
    auto q = receiver.Next(2000ms);
    ASSERT_TRUE(q);
    EXPECT_EQ((*q)[111], static_cast<uint8_t>((*p)[111] + 1));

    std::ifstream in(folder / "sacn-cid");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    fwnet::Cid stored{};
    ASSERT_TRUE(fwnet::ParseCid(line, stored));
    EXPECT_EQ(std::memcmp(p->data() + 22, stored.data(), 16), 0);
    EXPECT_EQ((stored[6] >> 4), 4); // a random UUID
    // A sender id made once stays: the same file gives the same id to a new run.
    EXPECT_EQ(fwnet::LoadOrMakeCid(), stored);

    // The universe's last module goes: the stream ends with three packets that say so.
    Destroy(a);
    Destroy(b);
    int terminated = 0;
    while (auto r = receiver.Next(300ms)) {
        if ((*r)[112] == 0x40)
            ++terminated;
        else
            EXPECT_EQ(terminated, 0) << "a packet after the end of the stream";
    }
    EXPECT_EQ(terminated, 3);
}

// Inside a network namespace of its own (see CMakeLists.txt): with the loopback interface down
// every send fails; that is told once, the pass goes on, and once the interface is up the
// packets arrive and the recovery is told.
TEST(NetSendErrors, ReportedOnceAndRetried) {
    if (!std::getenv("FW_NET_NAMESPACE")) GTEST_SKIP() << "runs only in a network namespace of its own";
    Plugin artnet("out_artnet.dll");
    ASSERT_TRUE(artnet.Loaded());
    fflush(stderr);
    char logName[] = "/tmp/fw-net-stderr-XXXXXX";
    int log = mkstemp(logName);
    int saved = dup(2);
    dup2(log, 2);

    Receiver receiver(true); // lo is down and has no address yet
    TModuleRecord* rec = artnet.create(reinterpret_cast<void*>(1));
    artnet.open(rec, ("target=" + receiver.Target() + ";universe=1;first=1;channels=1;rate=40").c_str());
    const auto start = Clock::now();
    while (Clock::now() - start < 300ms) {
        artnet.Send(rec, 1, static_cast<FwValue>((Clock::now() - start).count() & 1 ? 5119 : 0));
        std::this_thread::sleep_for(2ms);
    }
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    int control = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(ioctl(control, SIOCGIFFLAGS, &request), 0);
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ASSERT_EQ(ioctl(control, SIOCSIFFLAGS, &request), 0);
    close(control);
    artnet.Send(rec, 1, 2560);
    auto packet = receiver.Until([](const std::vector<uint8_t>& p) { return ArtChannel(p, 1) == 128; });
    artnet.destroy(rec);

    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(logName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    close(log);
    unlink(logName);
    ASSERT_TRUE(packet);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Art-Net: universe 0:0:1 to " + receiver.Target() + ": "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("(retrying)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Art-Net: universe 0:0:1 to " + receiver.Target() + ": sending again");
}

} // namespace
