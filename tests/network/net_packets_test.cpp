// The packet layouts, the settings text and the channel level, on the sources the modules are
// built from.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/values.h"
#include "net_core.h"

namespace {

using fwnet::Protocol;

// Joins two bytes high byte first whatever the byte order of the machine, so 0x02 0x6E reads as
// 622. The caller must see to it that both bytes are there.
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
// The high half is widened before the shift: as a signed int, a half of 0x8000 or more would
// overflow when moved up by 16.
uint32_t Get32(const uint8_t* at) { return static_cast<uint32_t>(Get16(at)) << 16 | Get16(at + 2); }

std::array<uint8_t, fwnet::UniverseSize> Ramp() {
    std::array<uint8_t, fwnet::UniverseSize> data{};
    // The byte wraps at 256: index 36 gives 255 and index 37 gives 6. As 7 is odd, 256 neighbours
    // in a row all differ, so data copied from a place a few bytes off fails the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

TEST(NetArtDmx, HeaderAddressAndData) {
    auto data = Ramp();
    uint8_t packet[fwnet::MaxPacketSize];
    // net 5, sub-net 3, universe 9
    size_t size = fwnet::BuildArtDmx(packet, 5 << 8 | 3 << 4 | 9, 42, data.data(), 300);
    // Asserted, not just expected, since the checks below read as far as byte 317.
    ASSERT_EQ(size, 18u + 300);
    EXPECT_EQ(std::memcmp(packet, "Art-Net\0", 8), 0);
    EXPECT_EQ(packet[8], 0x00); // OpDmx, low byte first
    EXPECT_EQ(packet[9], 0x50);
    EXPECT_EQ(Get16(packet + 10), 14); // protocol version, high byte first
    EXPECT_EQ(packet[12], 42);
    EXPECT_EQ(packet[13], 0);
    // The address 5 << 8 | 3 << 4 | 9 is 0x539. Its low byte goes first, 0x39 and then 5, while
    // the length after it has its high byte first.
    EXPECT_EQ(packet[14], 0x39); // sub-net and universe
    EXPECT_EQ(packet[15], 5);    // net
    EXPECT_EQ(Get16(packet + 16), 300);
    EXPECT_EQ(std::memcmp(packet + 18, data.data(), 300), 0);
}

TEST(NetArtDmx, LengthIsEvenAndInRange) {
    auto data = Ramp();
    uint8_t packet[fwnet::MaxPacketSize];
    // The length is rounded up to even, is at least 2 and stops at 512: 301 gives 302 and a packet
    // of 320 bytes, 600 gives 512 and one of 530. The length field and the returned size must
    // agree.
    struct {
        int asked, sent;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {301, 302}, {511, 512}, {512, 512}, {600, 512}};
    for (auto c : cases) {
        size_t size = fwnet::BuildArtDmx(packet, 1, 1, data.data(), c.asked);
        EXPECT_EQ(Get16(packet + 16), c.sent) << c.asked;
        EXPECT_EQ(size, 18u + static_cast<size_t>(c.sent)) << c.asked;
    }
}

// In Art-Net a sequence of 0 tells receivers that the field is not in use, so 255 is followed by
// 1; sACN counts through 0 like a plain byte.
TEST(NetSequence, ArtNetSkipsZeroSacnWraps) {
    EXPECT_EQ(fwnet::NextSequence(Protocol::ArtNet, 0), 1);
    EXPECT_EQ(fwnet::NextSequence(Protocol::ArtNet, 254), 255);
    EXPECT_EQ(fwnet::NextSequence(Protocol::ArtNet, 255), 1);
    EXPECT_EQ(fwnet::NextSequence(Protocol::Sacn, 254), 255);
    EXPECT_EQ(fwnet::NextSequence(Protocol::Sacn, 255), 0);
}

TEST(NetSacn, LayersCidPriorityUniverseSequence) {
    auto data = Ramp();
    fwnet::Cid cid;
    for (size_t i = 0; i < cid.size(); ++i) cid[i] = static_cast<uint8_t>(0xA0 + i);
    uint8_t packet[fwnet::MaxPacketSize];
    // Filled with a value other than 0, so that a byte the builder forgets to write fails the
    // checks for 0 below.
    std::memset(packet, 0xEE, sizeof packet);
    size_t size = fwnet::BuildSacn(packet, cid, "Flarewave", 150, 63999, 77, data.data());
    ASSERT_EQ(size, 638u);
    // Root layer
    EXPECT_EQ(Get16(packet), 0x0010);
    EXPECT_EQ(Get16(packet + 2), 0x0000);
    EXPECT_EQ(std::memcmp(packet + 4, "ASC-E1.17\0\0\0", 12), 0);
    // The top four bits are the flags 0x7, the lower twelve the length from this field to the end
    // of the packet: 638 - 16 is 622, or 0x26E, so the field reads 0x726E. The other two layers
    // count from their own offsets in the same way, 600 and 523.
    EXPECT_EQ(Get16(packet + 16), 0x7000 | (638 - 16));
    EXPECT_EQ(Get32(packet + 18), 0x00000004u);
    EXPECT_EQ(std::memcmp(packet + 22, cid.data(), 16), 0);
    // Framing layer
    EXPECT_EQ(Get16(packet + 38), 0x7000 | (638 - 38));
    EXPECT_EQ(Get32(packet + 40), 0x00000002u);
    EXPECT_STREQ(reinterpret_cast<const char*>(packet + 44), "Flarewave");
    // The name field runs from 44 to 107; everything behind the nine letters must be zero.
    for (int i = 44 + 9; i < 108; ++i) EXPECT_EQ(packet[i], 0) << i;
    EXPECT_EQ(packet[108], 150);
    EXPECT_EQ(Get16(packet + 109), 0);
    EXPECT_EQ(packet[111], 77);
    EXPECT_EQ(packet[112], 0); // options
    EXPECT_EQ(Get16(packet + 113), 63999);
    // DMP layer
    EXPECT_EQ(Get16(packet + 115), 0x7000 | (638 - 115));
    EXPECT_EQ(packet[117], 0x02);
    EXPECT_EQ(packet[118], 0xA1);
    EXPECT_EQ(Get16(packet + 119), 0);
    EXPECT_EQ(Get16(packet + 121), 1);
    // One start code and 512 channels. The start code is at 125, so channel 1 is at 126.
    EXPECT_EQ(Get16(packet + 123), 513);
    EXPECT_EQ(packet[125], 0);
    EXPECT_EQ(std::memcmp(packet + 126, data.data(), 512), 0);
    // The end of a stream: the same packet with the terminated option.
    fwnet::BuildSacn(packet, cid, "Flarewave", 150, 63999, 78, data.data(), fwnet::SacnTerminated);
    EXPECT_EQ(packet[111], 78);
    EXPECT_EQ(packet[112], 0x40);
}

TEST(NetSacn, MulticastGroupFromUniverse) {
    struct {
        int universe;
        // The two bytes of the universe become the last two parts of the address: 63999 is 0xF9FF,
        // which gives 249.255.
        const char* group;
    } cases[] = {{1, "239.255.0.1"}, {2, "239.255.0.2"}, {256, "239.255.1.0"}, {63999, "239.255.249.255"}};
    for (auto c : cases) {
        fwnet::Settings s = fwnet::DefaultSettings(Protocol::Sacn);
        s.universe = c.universe;
        sockaddr_in to{};
        ASSERT_TRUE(fwnet::ResolveTarget(Protocol::Sacn, s, to));
        EXPECT_EQ(fwnet::AddressText(to), std::string(c.group) + ":5568");
    }
}

TEST(NetTargets, DefaultsUnicastAndPorts) {
    fwnet::Settings s = fwnet::DefaultSettings(Protocol::ArtNet);
    sockaddr_in to{};
    ASSERT_TRUE(fwnet::ResolveTarget(Protocol::ArtNet, s, to));
    EXPECT_EQ(fwnet::AddressText(to), "255.255.255.255:6454");
    s.target = "2.0.0.10";
    ASSERT_TRUE(fwnet::ResolveTarget(Protocol::ArtNet, s, to));
    EXPECT_EQ(fwnet::AddressText(to), "2.0.0.10:6454");
    s.target = "127.0.0.1:7000";
    // A target that is set wins over the multicast group, and its own port over 5568.
    ASSERT_TRUE(fwnet::ResolveTarget(Protocol::Sacn, s, to));
    EXPECT_EQ(fwnet::AddressText(to), "127.0.0.1:7000");
    for (const char* bad : {"lamp.local", "1.2.3", "1.2.3.4:", "1.2.3.4:0", "1.2.3.4:70000", "01.2.3.4 "}) {
        s.target = bad;
        EXPECT_FALSE(fwnet::ResolveTarget(Protocol::ArtNet, s, to)) << bad;
    }
}

TEST(NetSettings, RoundTripBothProtocols) {
    fwnet::Settings art = fwnet::DefaultSettings(Protocol::ArtNet);
    art.target = "10.0.0.5:6455";
    art.net = 127;
    art.subnet = 15;
    art.universe = 15;
    // 449 is the highest start at which 64 channels still fit: 449 + 64 - 1 = 512.
    art.first = 449;
    art.channels = 64;
    art.rate = 44;
    std::string text = fwnet::FormatSettings(Protocol::ArtNet, art);
    EXPECT_EQ(fwnet::ParseSettings(Protocol::ArtNet, text.c_str()), art) << text;
    EXPECT_EQ(text.find('|'), std::string::npos);

    fwnet::Settings sacn = fwnet::DefaultSettings(Protocol::Sacn);
    sacn.universe = 63999;
    // Priority 0 is a valid value and must not be taken for a missing one.
    sacn.priority = 0;
    sacn.first = 512;
    sacn.channels = 1;
    sacn.rate = 1;
    text = fwnet::FormatSettings(Protocol::Sacn, sacn);
    EXPECT_EQ(fwnet::ParseSettings(Protocol::Sacn, text.c_str()), sacn) << text;
}

// Each bad value falls back to its own default; the other keys keep what they say.
TEST(NetSettings, BadTextReadsAsDefaults) {
    const fwnet::Settings artDefault = fwnet::DefaultSettings(Protocol::ArtNet);
    const fwnet::Settings sacnDefault = fwnet::DefaultSettings(Protocol::Sacn);
    EXPECT_EQ(artDefault.universe, 0);
    EXPECT_EQ(sacnDefault.universe, 1);
    EXPECT_EQ(sacnDefault.priority, 100);
    EXPECT_EQ(artDefault.rate, 40);
    EXPECT_EQ(artDefault.first, 1);
    EXPECT_EQ(artDefault.channels, 64);
    // Several texts lie one step outside a range, such as 513, 65 and 45. A number with text
    // behind it is refused whole: 1e3 is not read as 1.
    for (const char* text : {"", "garbage", ";;;", "target", "net=;universe=x", "first=0;channels=0;rate=0",
                             "first=513;channels=65;rate=45", "net=128;subnet=16;universe=16", "rate=-1",
                             "first=1e3", "channels=9999999999", "target=host.example;rate=40 "}) {
        EXPECT_EQ(fwnet::ParseSettings(Protocol::ArtNet, text), artDefault) << text;
    }
    for (const char* text : {"universe=0", "universe=64000", "priority=201", "universe=-5;priority=x"})
        EXPECT_EQ(fwnet::ParseSettings(Protocol::Sacn, text), sacnDefault) << text;

    // An unknown key is passed over without harm to the others.
    fwnet::Settings mixed = fwnet::ParseSettings(Protocol::ArtNet, "universe=3;first=abc;rate=20;extra=1");
    EXPECT_EQ(mixed.universe, 3);
    EXPECT_EQ(mixed.first, 1);
    EXPECT_EQ(mixed.rate, 20);
    // A run past channel 512 ends there.
    fwnet::Settings tail = fwnet::ParseSettings(Protocol::Sacn, "first=500;channels=64");
    EXPECT_EQ(tail.first, 500);
    // Channels 500 to 512, both counted, are 13.
    EXPECT_EQ(tail.channels, 13);
}

// The level of an input is the one a DLOP module would send for the same values.
TEST(NetChannelLevel, MatchesTheHostsMeanOver20) {
    std::vector<fw::ValueArray> arrays;
    // The values sit on both sides of a step: 5099 / 20 is 254 and 5100 / 20 is 255. 6000 would
    // give 300 and has to stop at 255.
    for (FwValue v : {0, 19, 20, 39, 40, 2560, 5099, 5100, 5119, 6000, 65535}) {
        fw::ValueArray a;
        a.fill(v);
        arrays.push_back(a);
    }
    // Means that fall on a half: 512 samples of 20 and 512 of 21 give 20.5, then 39.5 and 40.5.
    for (FwValue low : {20, 39, 40}) {
        fw::ValueArray a;
        // Only the mean of 39.5 tells the roundings apart: 40 / 20 is 2, but cut off to 39 it
        // would give 1. With 20.5 and 40.5 both ways give the same level.
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<FwValue>(low + (i & 1));
        arrays.push_back(a);
    }
    fw::ValueArray ramp;
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<FwValue>(i * 5);
    arrays.push_back(ramp);
    for (const fw::ValueArray& a : arrays) {
        const int host = std::min(fw::MeanOf1024(a.data()) / 20, 255);
        EXPECT_EQ(fwnet::ChannelLevel(a.data()), host) << "first sample " << a[0] << ", second " << a[1];
    }
    fw::ValueArray half;
    for (size_t i = 0; i < half.size(); ++i) half[i] = static_cast<FwValue>(39 + (i & 1)); // 39.5 -> 40
    // A fixed number, so that a change of rounding made in both functions alike still shows.
    EXPECT_EQ(fwnet::ChannelLevel(half.data()), 2);
}

TEST(NetCid, TextRoundTripAndBadText) {
    fwnet::Cid cid;
    // Each byte has two equal hex digits, 0x00, 0x11 up to 0xFF, so the expected text can be read
    // off by eye.
    for (size_t i = 0; i < cid.size(); ++i) cid[i] = static_cast<uint8_t>(i * 17);
    const std::string text = fwnet::CidText(cid);
    EXPECT_EQ(text, "00112233-4455-6677-8899-aabbccddeeff");
    fwnet::Cid back{};
    ASSERT_TRUE(fwnet::ParseCid(text, back));
    EXPECT_EQ(back, cid);
    // In turn: nothing at all, no hyphens, a last digit that is not hex, an underscore for a
    // hyphen, and one digit too many.
    for (const char* bad : {"", "00112233445566778899aabbccddeeff", "00112233-4455-6677-8899-aabbccddeefg",
                            "00112233-4455-6677-8899_aabbccddeeff", "00112233-4455-6677-8899-aabbccddeeff0"})
        EXPECT_FALSE(fwnet::ParseCid(bad, back)) << bad;
}

} // namespace
