// DMX in: what the receivers make of packets, good and bad, and how sACN senders merge.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dmx_receive.h"

namespace {

using namespace fwnet;
using Clock = DmxMerge::Clock;

// Every slot has the same level and the sequence is 7, which the reading test expects back. A
// length below 512 makes a short frame.
std::vector<uint8_t> ArtDmx(uint16_t portAddress, int length, uint8_t level) {
    std::vector<uint8_t> packet(MaxPacketSize);
    std::vector<uint8_t> data(UniverseSize, level);
    packet.resize(BuildArtDmx(packet.data(), portAddress, 7, data.data(), length));
    return packet;
}

// Takes a whole frame, so each channel can differ. The identity is cidByte repeated, which is how
// the merge tests tell senders apart.
std::vector<uint8_t> Sacn(uint16_t universe, uint8_t priority, const DmxFrame& data, uint8_t cidByte = 1,
                          uint8_t options = 0) {
    std::vector<uint8_t> packet(MaxPacketSize);
    Cid cid{};
    cid.fill(cidByte);
    packet.resize(BuildSacn(packet.data(), cid, "Desk", priority, universe, 9, data.data(), options));
    return packet;
}

// Channels count from 1 and must lie within 1 to 512, as the index is not checked. Those not named
// are 0.
DmxFrame Levels(std::initializer_list<std::pair<int, uint8_t>> set) {
    DmxFrame frame{};
    for (auto [channel, level] : set) frame[channel - 1] = level;
    return frame;
}

// Goes through all 256 DMX values: each one turned into an array of levels must come back from
// ChannelLevel unchanged. The steps are 20 apart up to 254, which is 5080, and 255 is full, 5119
// rather than 5100.
TEST(DmxIn, LevelsAreTheInverseOfTheOutputs) {
    for (int dmx = 0; dmx <= 255; ++dmx) {
        std::vector<FwValue> values(FW_VALUE_COUNT, LevelOfDmx(static_cast<uint8_t>(dmx)));
        EXPECT_EQ(ChannelLevel(values.data()), dmx);
    }
    EXPECT_EQ(LevelOfDmx(0), 0);
    EXPECT_EQ(LevelOfDmx(1), 20);
    EXPECT_EQ(LevelOfDmx(254), 5080);
    EXPECT_EQ(LevelOfDmx(255), 5119);
}

TEST(DmxIn, ReadsArtDmx) {
    // Shifts bind tighter than "|", so this is 0x539, or 1337: net 5, subnet 3, universe 9. The
    // three differing parts would show a swapped or dropped one.
    auto packet = ArtDmx(5 << 8 | 3 << 4 | 9, 300, 77);
    ReceivedDmx dmx;
    ASSERT_EQ(ReadArtNet(packet.data(), packet.size(), dmx), PacketKind::Dmx);
    EXPECT_EQ(dmx.universe, 5 << 8 | 3 << 4 | 9);
    EXPECT_EQ(dmx.slots, 300);
    EXPECT_EQ(dmx.sequence, 7);
    EXPECT_EQ(dmx.data[0], 77);
    EXPECT_EQ(dmx.data[299], 77);
}

TEST(DmxIn, ReadsSacnWithItsSourceAndOptions) {
    auto packet = Sacn(42, 150, Levels({{1, 10}, {512, 250}}), 3, SacnTerminated);
    ReceivedDmx dmx;
    ASSERT_EQ(ReadSacn(packet.data(), packet.size(), dmx), PacketKind::Dmx);
    EXPECT_EQ(dmx.universe, 42);
    EXPECT_EQ(dmx.priority, 150);
    EXPECT_EQ(dmx.slots, 512);
    EXPECT_EQ(dmx.sourceName, "Desk");
    EXPECT_EQ(dmx.cid[0], 3);
    EXPECT_TRUE(dmx.terminated);
    EXPECT_FALSE(dmx.preview);
    // Channel 1 is at index 0, so the start code that precedes the slots in the packet is not part
    // of the data.
    EXPECT_EQ(dmx.data[0], 10);
    EXPECT_EQ(dmx.data[511], 250);
}

// Each case spoils one thing of a good packet.
TEST(DmxIn, MalformedPacketsAreRefusedAndOthersPassedOver) {
    // Malformed is for a packet that breaks its format, Other for a sound one of a kind not used
    // here, such as ArtPoll or a start code other than 0. Several rows sit just past a limit: a
    // count of 514 = 2 * 256 + 2 is one more than the start code and 512 slots, and universe 64000
    // = 0xFA00 is one above the highest allowed.
    struct Case {
        const char* what;
        bool sacn;
        // Changes the packet in place. Where a length is raised, as in "length 600" (2 * 256 +
        // 0x58), the packet is made long enough too, so that only the limit itself can refuse it.
        void (*spoil)(std::vector<uint8_t>&);
        PacketKind kind;
    } cases[] = {
        {"empty", false, [](auto& p) { p.clear(); }, PacketKind::Malformed},
        {"not Art-Net", false, [](auto& p) { p[0] = 'X'; }, PacketKind::Malformed},
        {"ArtPoll", false, [](auto& p) { p[9] = 0x20; }, PacketKind::Other},
        {"cut header", false, [](auto& p) { p.resize(17); }, PacketKind::Malformed},
        {"length past the end", false, [](auto& p) { p.resize(p.size() - 1); }, PacketKind::Malformed},
        {"length 0", false, [](auto& p) { p[16] = p[17] = 0; }, PacketKind::Malformed},
        {"length 600", false, [](auto& p) { p[16] = 2, p[17] = 0x58, p.resize(700); }, PacketKind::Malformed},
        {"old version", false, [](auto& p) { p[11] = 13; }, PacketKind::Malformed},
        {"sACN empty", true, [](auto& p) { p.clear(); }, PacketKind::Malformed},
        {"sACN identifier", true, [](auto& p) { p[4] = 'X'; }, PacketKind::Malformed},
        {"sACN cut", true, [](auto& p) { p.resize(200); }, PacketKind::Malformed},
        {"sACN cut header", true, [](auto& p) { p.resize(100); }, PacketKind::Malformed},
        {"sACN root length", true, [](auto& p) { p[16] = 0x7F, p[17] = 0xFF; }, PacketKind::Malformed},
        {"sACN flags", true, [](auto& p) { p[38] &= 0x0F; }, PacketKind::Malformed},
        {"sACN sync", true, [](auto& p) { p[21] = 0x08; }, PacketKind::Other},
        {"sACN priority 201", true, [](auto& p) { p[108] = 201; }, PacketKind::Malformed},
        {"sACN universe 0", true, [](auto& p) { p[113] = p[114] = 0; }, PacketKind::Malformed},
        {"sACN universe 64000", true, [](auto& p) { p[113] = 0xFA, p[114] = 0x00; }, PacketKind::Malformed},
        {"sACN count 514", true, [](auto& p) { p[123] = 2, p[124] = 2; }, PacketKind::Malformed},
        {"sACN address type", true, [](auto& p) { p[118] = 0; }, PacketKind::Malformed},
        {"sACN start code", true, [](auto& p) { p[125] = 0xDD; }, PacketKind::Other},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that no spoiling carries over to the next. The empty cases
        // pass size 0 with a pointer that may be null, so the readers have to look at the size
        // first.
        auto packet = c.sacn ? Sacn(1, 100, DmxFrame{}) : ArtDmx(1, 512, 0);
        c.spoil(packet);
        ReceivedDmx dmx;
        const PacketKind kind = c.sacn ? ReadSacn(packet.data(), packet.size(), dmx)
                                       : ReadArtNet(packet.data(), packet.size(), dmx);
        EXPECT_EQ(kind, c.kind) << c.what;
    }
}

TEST(DmxIn, NoJunkDatagramIsReadPastItsEnd) {
    // Every prefix of a good packet, read from a buffer of exactly its size (ASan guards the end).
    for (bool sacn : {false, true}) {
        auto good = sacn ? Sacn(1, 100, Levels({{1, 255}})) : ArtDmx(1, 512, 255);
        for (size_t size = 0; size < good.size(); ++size) {
            // A buffer of its own for each length, because a read past the end of a prefix inside
            // the full packet would still hit valid memory and go unnoticed.
            std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));
            ReceivedDmx dmx;
            const PacketKind kind = sacn ? ReadSacn(cut.data(), size, dmx) : ReadArtNet(cut.data(), size, dmx);
            if (kind == PacketKind::Dmx) {
                // The data points into the packet itself, so if a prefix is accepted, the slots it
                // claims must end within it.
                EXPECT_LE(dmx.data + dmx.slots, cut.data() + size) << size;
            }
        }
    }
}

struct Sender {
    uint8_t cid;
    uint8_t priority;
    DmxFrame levels;
};

// The result points into the packet, which must therefore outlive it. EXPECT is used because the
// fatal ASSERT macros work only in functions that return void.
ReceivedDmx Received(const std::vector<uint8_t>& packet) {
    ReceivedDmx dmx;
    EXPECT_EQ(ReadSacn(packet.data(), packet.size(), dmx), PacketKind::Dmx);
    return dmx;
}

// Takes the way a real packet takes: built, read, then handed to the merge. The local packet keeps
// the bytes alive until Take has returned. The time comes from the caller, so timeouts are tested
// without waiting.
void Send(DmxMerge& merge, const Sender& s, Clock::time_point at, uint8_t options = 0) {
    auto packet = Sacn(1, s.priority, s.levels, s.cid, options);
    merge.Take(Received(packet), std::to_string(s.cid), "10.0.0." + std::to_string(s.cid), at);
}

TEST(DmxIn, SacnSendersMergeByPriorityThenHighestLevel) {
    const auto t0 = Clock::now();
    const Sender low{1, 100, Levels({{1, 200}, {2, 200}})};
    const Sender highA{2, 150, Levels({{1, 10}, {2, 90}})};
    const Sender highB{3, 150, Levels({{1, 60}, {3, 5}})};
    DmxMerge merge;
    Send(merge, low, t0);
    EXPECT_EQ(merge.Merged(), low.levels);
    Send(merge, highA, t0);
    Send(merge, highB, t0);
    // Per channel the higher of the two at priority 150 counts: 60 over 10 on channel 1, 90 over 0
    // on channel 2. The 200 of the lower priority shows nowhere.
    EXPECT_EQ(merge.Merged(), Levels({{1, 60}, {2, 90}, {3, 5}})) << "the low priority counts for nothing";
    ASSERT_EQ(merge.Sources().size(), 3u);

    // A terminated stream goes at once; the other of its priority still counts.
    Send(merge, highB, t0, SacnTerminated);
    EXPECT_EQ(merge.Merged(), highA.levels);
    // A silent one goes after the timeout, and the lower priority takes over again.
    Send(merge, low, t0 + std::chrono::seconds(2));
    // Measured from highA's only packet at t0. Exactly the timeout is still in time; one
    // millisecond more is too late. The low sender was heard again two seconds after t0, so it
    // outlasts this.
    EXPECT_FALSE(merge.Expire(t0 + DmxMerge::SourceTimeout));
    EXPECT_TRUE(merge.Expire(t0 + DmxMerge::SourceTimeout + std::chrono::milliseconds(1)));
    EXPECT_EQ(merge.Merged(), low.levels);
    ASSERT_EQ(merge.Sources().size(), 1u);
    EXPECT_EQ(merge.Sources()[0].address, "10.0.0.1");
    EXPECT_EQ(merge.Sources()[0].name, "Desk");
}

TEST(DmxIn, PreviewDataNeverReachesTheRigAndShortFramesLeaveTheRestDark) {
    const auto t0 = Clock::now();
    DmxMerge merge;
    // 0x80 is the preview bit of the sACN options. Such a packet reads as good DMX, and it is the
    // merge that drops it.
    Send(merge, Sender{1, 100, Levels({{1, 200}})}, t0, 0x80);
    EXPECT_TRUE(merge.Empty());

    std::vector<uint8_t> art = ArtDmx(1, 512, 100);
    ReceivedDmx dmx;
    ASSERT_EQ(ReadArtNet(art.data(), art.size(), dmx), PacketKind::Dmx);
    // Taken before art is assigned again, since dmx points into that packet's bytes.
    merge.Take(dmx, "a", "a", t0);
    art = ArtDmx(1, 4, 30);
    ASSERT_EQ(ReadArtNet(art.data(), art.size(), dmx), PacketKind::Dmx);
    merge.Take(dmx, "a", "a", t0);
    // Both frames come from the same sender "a", so the second replaces the first whole: from
    // channel 5 on the level is 0, not the 100 sent before.
    EXPECT_EQ(merge.Merged(), Levels({{1, 30}, {2, 30}, {3, 30}, {4, 30}}));
}

TEST(DmxIn, FramesASecondAreCountedPerSender) {
    const auto t0 = Clock::now();
    DmxMerge merge;
    const Sender s{1, 100, DmxFrame{}};
    // 41 packets 25 ms apart run from 0 to exactly 1000 ms, and the rate counts both ends.
    for (int i = 0; i <= 40; ++i) Send(merge, s, t0 + std::chrono::milliseconds(25 * i));
    EXPECT_EQ(merge.Sources()[0].rate, 41);
}

TEST(DmxIn, TheLatestFrameCrossesThreadsWhole) {
    // Every frame the writer publishes holds one value everywhere: the reader must never see two.
    LatestValue<DmxFrame> latest;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int n = 1; n <= 20000; ++n) {
            // The whole frame is filled before Publish hands it over. The value wraps at 256, but
            // neighbouring frames always differ, so a mixture of two would show.
            latest.Back().fill(static_cast<uint8_t>(n));
            latest.Publish();
        }
        done = true;
    });
    int updates = 0;
    for (;;) {
        // Read before Update, not after. Otherwise the writer could publish its last frame between
        // a failed Update and the look at the flag, and the loop would end without that frame.
        const bool finished = done;
        if (latest.Update()) {
            ++updates;
            const DmxFrame& f = latest.Front();
            ASSERT_TRUE(std::all_of(f.begin(), f.end(), [&](uint8_t v) { return v == f[0]; }));
        } else if (finished) {
            break;
        }
    }
    writer.join();
    // 20000 % 256 is 32. The reader may miss frames in between, so the number of updates only has
    // to be above 0, but the last frame has to arrive.
    EXPECT_EQ(latest.Front()[0], static_cast<uint8_t>(20000 % 256)) << "the last frame is the one kept";
    EXPECT_GT(updates, 0);
}

} // namespace
