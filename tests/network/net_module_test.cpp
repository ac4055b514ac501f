// The two plug-ins as the host drives them, sending to a socket of the test on the loopback
// interface: shared frames, pacing, keep-alive, settings and the sender id.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "net_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace fwnet_test;

class NetModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(artnet.Loaded()) << artnet.error;
        ASSERT_TRUE(sacn.Loaded()) << sacn.error;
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
// An output moved to another universe leaves the old one dark, not lit with its last frame.
TEST_F(NetModuleTest, AnOutputMovedToAnotherUniverseLeavesTheOldOneDark) {
    TModuleRecord* a = Make(artnet, Art("universe=6;first=1;channels=2"));
    artnet.Send(a, 1, 5119);
    ASSERT_TRUE(receiver.Until([](const std::vector<uint8_t>& q) { return q.size() > 18 && q[14] == 6 && ArtChannel(q, 1) == 255; }));
    artnet.open(a, Art("universe=7;first=1;channels=2").c_str());
    EXPECT_TRUE(receiver.Until([](const std::vector<uint8_t>& q) { return q.size() > 18 && q[14] == 6 && ArtChannel(q, 1) == 0; }))
        << "universe 6 kept its last frame";
}

// The host's grand master scales every frame sent and a blackout sends 0, at once, while the
// levels the pass wrote stay; full again sends them as they are.
TEST_F(NetModuleTest, TheMasterAndTheBlackoutApplyToEveryFrameSent) {
    ASSERT_NE(artnet.master, nullptr);
    TModuleRecord* a = Make(artnet, Art("universe=5;first=1;channels=2"));
    artnet.Send(a, 1, 5119);
    artnet.Send(a, 2, 2560);
    struct Step {
        int32_t level;
        uint8_t blackout;
        int first, second;
    } steps[] = {{FW_MASTER_FULL, 0, 255, 128}, {500, 0, 128, 64}, {500, 1, 0, 0}, {FW_MASTER_FULL, 0, 255, 128}};
    for (const Step& step : steps) {
        artnet.master(step.level, step.blackout);
        auto p = receiver.Until([&](const std::vector<uint8_t>& q) {
            return q.size() > 18 && q[14] == 5 && ArtChannel(q, 1) == step.first && ArtChannel(q, 2) == step.second;
        });
        EXPECT_TRUE(p) << step.level << (step.blackout ? " blackout" : "");
    }
    artnet.master(FW_MASTER_FULL, 0); // the library stays loaded for the other tests
}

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

    std::string line;
    ASSERT_TRUE(std::getline(std::ifstream(folder / "sacn-cid"), line)); // closed at once: Windows replaces no open file
    fwnet::Cid stored{};
    ASSERT_TRUE(fwnet::ParseCid(line, stored));
    EXPECT_EQ(std::memcmp(p->data() + 22, stored.data(), 16), 0);
    EXPECT_EQ((stored[6] >> 4), 4); // a random UUID
    // A sender id made once stays: the same file gives the same id to a new run.
    EXPECT_EQ(fwnet::LoadOrMakeCid(), stored);
    // A file that holds no id gives way to a new one, which the next run reads; nothing is left beside it.
    std::ofstream(folder / "sacn-cid") << "not an id\n";
    const fwnet::Cid made = fwnet::LoadOrMakeCid();
    EXPECT_NE(made, stored);
    EXPECT_EQ(fwnet::LoadOrMakeCid(), made);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("sacn-cid."), std::string::npos) << entry.path();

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

} // namespace
