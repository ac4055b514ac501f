// Reading DMX data packets and merging their senders.
#include "dmx_receive.h"

#include <algorithm>
#include <cstring>

namespace fwnet {
namespace {

// High byte first: 0x01 0x02 gives 258.
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
uint32_t Get32(const uint8_t* at) { return static_cast<uint32_t>(Get16(at)) << 16 | Get16(at + 2); }

// An ACN PDU's length field (the low 12 bits after the flags 0x7): the bytes from its own start.
bool PduFits(const uint8_t* at, size_t room) {
    // A full sACN packet of 638 bytes has 0x726E at byte 16: flags 7 and length 622, exactly the
    // 638 - 16 bytes left.
    const uint16_t word = Get16(at);
    const size_t length = word & 0x0FFF;
    return (word >> 12) == 0x7 && length >= 2 && length <= room;
}

constexpr uint8_t AcnIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr uint16_t OpDmx = 0x5000;
// Includes the terminating zero, so the comparison checks that byte too.
constexpr size_t ArtNetIdSize = 8;
constexpr size_t SacnRootVectorAt = 18, SacnCidAt = 22, SacnFramingAt = 38, SacnDmpAt = 115;
constexpr uint32_t VectorRootData = 0x00000004;
constexpr uint32_t VectorFramingData = 0x00000002;
constexpr uint8_t SacnPreview = 0x80;

} // namespace

// Writes out only after every check has passed. The data pointer leads into packet, so the result
// must be used before that buffer is filled again.
PacketKind ReadArtNet(const uint8_t* packet, size_t size, ReceivedDmx& out) {
    if (size < 10 || std::memcmp(packet, "Art-Net", ArtNetIdSize) != 0) return PacketKind::Malformed;
    // Low byte first, unlike the length and version fields: 0x00 0x50 is 0x5000.
    const uint16_t opcode = static_cast<uint16_t>(packet[8] | packet[9] << 8);
    if (opcode != OpDmx) return PacketKind::Other;
    if (size < ArtDmxHeaderSize) return PacketKind::Malformed;
    const int length = Get16(packet + 16);
    if (Get16(packet + 10) < 14 || length < 1 || length > UniverseSize ||
        size < ArtDmxHeaderSize + static_cast<size_t>(length))
        return PacketKind::Malformed;
    out = ReceivedDmx{};
    out.sequence = packet[12];
    // Byte 15 holds the net, byte 14 the sub-net and universe: 0x01 and 0x23 give 0x0123, which is
    // 291.
    out.universe = static_cast<uint16_t>((packet[15] & 0x7F) << 8 | packet[14]);
    out.slots = length;
    out.data = packet + ArtDmxHeaderSize;
    return PacketKind::Dmx;
}

PacketKind ReadSacn(const uint8_t* packet, size_t size, ReceivedDmx& out) {
    // The size test comes first so that the reads after it stay inside the packet and size - 16
    // cannot wrap.
    if (size < SacnFramingAt || Get16(packet) != 0x0010 || Get16(packet + 2) != 0 ||
        std::memcmp(packet + 4, AcnIdentifier, sizeof AcnIdentifier) != 0 || !PduFits(packet + 16, size - 16))
        return PacketKind::Malformed;
    // Tested before the full header size, because packets of other kinds may be shorter than a
    // data packet.
    if (Get32(packet + SacnRootVectorAt) != VectorRootData) return PacketKind::Other; // sync, discovery
    if (size < SacnHeaderSize || !PduFits(packet + SacnFramingAt, size - SacnFramingAt) ||
        Get32(packet + SacnFramingAt + 2) != VectorFramingData || !PduFits(packet + SacnDmpAt, size - SacnDmpAt))
        return PacketKind::Malformed;
    const uint8_t priority = packet[108];
    const uint16_t universe = Get16(packet + 113);
    const int count = Get16(packet + 123); // the start code and the slots
    // The count includes the start code, which is the last header byte: a count of 513 needs 125 +
    // 513 = 638 bytes.
    if (priority > SacnMaxPriority || universe < 1 || universe > SacnMaxUniverse || packet[117] != 0x02 ||
        packet[118] != 0xA1 || Get16(packet + 119) != 0 || Get16(packet + 121) != 1 || count < 1 ||
        count > UniverseSize + 1 || size < SacnHeaderSize - 1 + static_cast<size_t>(count))
        return PacketKind::Malformed;
    if (packet[125] != 0) return PacketKind::Other; // an alternate start code
    out = ReceivedDmx{};
    std::memcpy(out.cid.data(), packet + SacnCidAt, out.cid.size());
    const char* name = reinterpret_cast<const char*>(packet + 44);
    // The name may fill all 64 bytes without a terminating zero, so the search for its end is
    // bounded.
    out.sourceName.assign(name, strnlen(name, 64));
    out.priority = priority;
    out.sequence = packet[111];
    out.terminated = (packet[112] & SacnTerminated) != 0;
    out.preview = (packet[112] & SacnPreview) != 0;
    out.universe = universe;
    out.slots = count - 1;
    out.data = packet + SacnHeaderSize;
    return PacketKind::Dmx;
}

void DmxMerge::Take(const ReceivedDmx& packet, const std::string& key, const std::string& address,
                    Clock::time_point now) {
    auto source = std::find_if(sources_.begin(), sources_.end(), [&](const Source& s) { return s.key == key; });
    // Handled before a source can be added, so the farewell of an unknown sender leaves no entry
    // behind.
    if (packet.terminated) {
        if (source != sources_.end()) sources_.erase(source);
        return;
    }
    // Returns before lastSeen is renewed, so a source that sends only previews expires.
    if (packet.preview) return; // meant for a visualiser, not for the rig
    if (source == sources_.end()) {
        source = sources_.insert(sources_.end(), Source{});
        source->key = key;
        source->secondStart = now;
    }
    source->name = packet.sourceName;
    source->address = address;
    source->priority = packet.priority;
    // Cleared first so that a packet with 100 slots after one with 512 leaves channels 101 to 512
    // at 0, not at their old levels.
    source->levels.fill(0);
    source->slots = std::clamp(packet.slots, 0, UniverseSize);
    std::copy_n(packet.data, source->slots, source->levels.begin());
    source->lastSeen = now;
    ++source->framesInSecond;
    // Divided by the time really elapsed, as the second ends only with a packet: 41 frames in 1025
    // ms give a rate of 40.
    if (now - source->secondStart >= std::chrono::seconds(1)) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - source->secondStart);
        source->rate = static_cast<int>(source->framesInSecond * 1000 / std::max<int64_t>(elapsed.count(), 1));
        source->framesInSecond = 0;
        source->secondStart = now;
    }
}

bool DmxMerge::Expire(Clock::time_point now) {
    const size_t before = sources_.size();
    // A source silent for exactly 2500 ms is still kept.
    std::erase_if(sources_, [&](const Source& s) { return now - s.lastSeen > SourceTimeout; });
    return sources_.size() != before;
}

DmxFrame DmxMerge::Merged() const {
    DmxFrame merged{};
    uint8_t top = 0;
    for (const Source& s : sources_) top = std::max(top, s.priority);
    // Lower priorities never fill gaps: with A at priority 100 and level 200, and B at 120 and
    // level 50, the channel gets 50, and it gets 0 if B's packet ends before that channel.
    for (const Source& s : sources_) {
        if (s.priority != top) continue;
        for (int i = 0; i < s.slots; ++i) merged[i] = std::max(merged[i], s.levels[i]);
    }
    return merged;
}

} // namespace fwnet
